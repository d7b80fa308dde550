/*
 * Builds the store's creation script as lines and runs it through ScriptRunner with an empty
 * database pointer, so the script's CREATE DATABASE makes the file and fills the pointer with the
 * new attachment. The script creates two generators, four tables, their keys, an index and two
 * before-insert triggers that draw an ID from a generator when none is given, then commits.
 * createStore turns every outcome other than a completed run with an attachment into a
 * DatabaseError and hands the attachment to the caller.
 */
#include "store/schema.h"

#include "store/script_runner.h"
#include "store/sql_text.h"

namespace mirvaly {

// The path goes in through sqlTextLiteral, so a quote inside it is doubled and cannot end the
// literal. The trigger bodies hold ";" inside BEGIN ... END, so SET TERM switches the terminator
// to "^" around them and back afterwards; without that the splitter would cut each trigger at its
// first ";". Each element is one line, joined with line breaks by the runner.
std::vector<std::string> creationScript(const std::string& path) {
    return {
        "CREATE DATABASE " + sqlTextLiteral(path) + " USER 'SYSDBA' PASSWORD 'wintercap';",
        "CREATE GENERATOR GEN_P_ID;",
        "CREATE GENERATOR GEN_SOKR_ID;",
        "CREATE TABLE PROGRAM (",
        "    DATEKEY     INTEGER NOT NULL,",
        "    DATEPROG    DATE NOT NULL,",
        "    CHENELID    VARCHAR(100) NOT NULL,",
        "    VARIANT     VARCHAR(1) NOT NULL,",
        "    TEXT        BLOB SUB_TYPE 0 SEGMENT SIZE 80,",
        "    FILENAME    VARCHAR(255),",
        "    SUBVARIANT  VARCHAR(10),",
        "    KATEGORY    VARCHAR(30),",
        "    NUM         SMALLINT,",
        "    SHIFTTIME   SMALLINT,",
        "    STATUS      VARCHAR(20),",
        "    COUNTS      SMALLINT,",
        "    TYPES       VARCHAR(5)",
        ");",
        "CREATE TABLE P (",
        "    ID        INTEGER NOT NULL,",
        "    DATEKEY   INTEGER NOT NULL,",
        "    DATEPROG  DATE NOT NULL,",
        "    EFIRTIME  BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,",
        "    TEXT      BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,",
        "    TYPES     VARCHAR(50) NOT NULL,",
        "    NAME      BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,",
        "    ANONS     BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL",
        ");",
        "CREATE TABLE REPL (",
        "    NAME  VARCHAR(20) NOT NULL,",
        "    TEXT  VARCHAR(250) DEFAULT NULL,",
        "    REPL  VARCHAR(250) DEFAULT NULL,",
        "    NUM   INTEGER DEFAULT NULL",
        ");",
        "CREATE TABLE SOKR (",
        "    ID         INTEGER NOT NULL,",
        "    FIND_TYPE  VARCHAR(100) NOT NULL,",
        "    SP_TYPE    VARCHAR(255) DEFAULT NULL,",
        "    PRIOR      INTEGER NOT NULL,",
        "    DEYSTVIE   VARCHAR(1) DEFAULT '0',",
        "    ZONE_FIND  VARCHAR(1)",
        ");",
        "ALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (ID);",
        "ALTER TABLE PROGRAM ADD PRIMARY KEY (DATEKEY);",
        "ALTER TABLE SOKR ADD CONSTRAINT PK_SOKR PRIMARY KEY (ID);",
        "ALTER TABLE P ADD CONSTRAINT FK_P_2 FOREIGN KEY (DATEKEY) REFERENCES PROGRAM (DATEKEY) "
        "ON DELETE CASCADE;",
        "CREATE INDEX P_IDX1 ON P (DATEKEY);",
        "SET TERM ^ ;",
        "CREATE TRIGGER P_BI FOR P ACTIVE BEFORE INSERT POSITION 0",
        "AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_P_ID,1); END^",
        "CREATE TRIGGER SOKR_BI FOR SOKR ACTIVE BEFORE INSERT POSITION 0",
        "AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_SOKR_ID,1); END^",
        "SET TERM ; ^",
        "COMMIT WORK;",
    };
}

std::unique_ptr<Database> createStore(const std::string& path) {
    // Empty on purpose: the runner's CREATE DATABASE fills it, creating a database being allowed
    // by default.
    std::unique_ptr<Database> db;
    ScriptRunner runner(db);
    ScriptOutcome outcome = runner.run(creationScript(path));
    // A refused statement carries the database's own message, or the runner's for an unclosed
    // string, and it is passed on unchanged.
    if (outcome.end == ScriptOutcome::End::Rejected)
        throw DatabaseError(outcome.error);
    // An unrecognised statement stops the script early, and a run that never attached leaves
    // nothing to return; the stop line names the statement.
    if (outcome.end != ScriptOutcome::End::Completed || !db)
        throw DatabaseError("The creation script stopped at line " +
                            std::to_string(outcome.stopLine) + ".");
    return db;
}

}  // namespace mirvaly
