#pragma once

// What every test binary on the embedded engine needs, compiled into each one
// that links test_support:
// - the locale a program's windows take at start (UTF-8 here), before the
//   engine is first used: the engine reads file names in its encoding and
//   keeps the one it met first;
// - the engine shut down after the last test (it keeps threads and lock
//   files), for GoogleTest binaries; Qt Test binaries call
//   shutdownDatabaseEngine() in their cleanupTestCase().
