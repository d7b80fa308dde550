/*
 * Builds a synthetic catalogue of TV programme listings for the reference server. The output
 * depends only on the options and the seed, except when a start year of 0 makes it start from the
 * current week. Generator::run makes one main tabular programme per channel. With extras on, it
 * also adds per-channel weekday, edit and announcement programmes, then shared text, attached-file
 * and guide programmes. Every programme draws its key and its random choices from the one mt19937
 * in call order, so reordering the calls changes the output. Russian texts pass through cp before
 * they are stored.
 */
#include "server/generator.h"

#include <ctime>
#include <random>

#include "common/civil_date.h"
#include "common/codec.h"

namespace mirvaly::reference {
namespace {

const char* const kChannels[] = {"Первый канал",
                                 "Россия 1",
                                 "НТВ",
                                 "Пятый канал",
                                 "Россия К",
                                 "Матч ТВ",
                                 "СТС",
                                 "ТНТ",
                                 "РЕН ТВ",
                                 "Звезда",
                                 "Карусель",
                                 "Домашний",
                                 "ТВ-3",
                                 "Пятница!",
                                 "Мир",
                                 "ОТР",
                                 "ТВ Центр",
                                 "Спас",
                                 "Муз-ТВ",
                                 "Россия 24",
                                 "Петербург",
                                 "Ю",
                                 "Че",
                                 "2x2",
                                 "Супер",
                                 "Русский роман",
                                 "Дом кино",
                                 "Моя планета",
                                 "Охота и рыбалка",
                                 "Союз"};

// Full title (with %d for an episode number) and the delivered type.
struct Show {
    const char* title;
    const char* type;
};

// An empty type marks a title that shortTitle delivers whole.
const Show kMorning[] = {
    {"\"Доброе утро\"", ""},
    {"М/с \"Смешарики\"", "М/с"},
    {"М/ф \"Ну, погоди!\"", "М/ф"},
    {"Мультфильмы", "М/ф"},
};

const Show kNews[] = {
    {"Новости", "Новости"},
    {"\"Вести\"", "Новости"},
    {"Новости спорта", "Новости"},
    {"Погода", ""},
};

const Show kEveningNews = {"\"ВРЕМЯ\"", ""};
const Show kBedtime = {"\"Спокойной ночи, малыши!\"", ""};

// A %d gets an episode number from replaceEpisode; an empty type, as in the last entry, keeps the
// whole title as the short one.
const Show kShows[] = {
    {"Х/ф \"Война и мир\". %d-я серия", "Х/ф"},
    {"Х/ф \"Ирония судьбы, или С лёгким паром!\"", "Х/ф"},
    {"Х/ф \"Москва слезам не верит\"", "Х/ф"},
    {"Х/ф \"Белое солнце пустыни\"", "Х/ф"},
    {"Х/ф \"Служебный роман\". %d-я серия", "Х/ф"},
    {"Х/ф \"Пятница, 13-е\"", "Х/ф"},
    {"Художественный фильм \"Офицеры\"", "Х/ф"},
    {"Т/с \"Улицы разбитых фонарей\": \"Тайна старого дома\"", "Т/с"},
    {"Т/с \"След\". %d-я серия", "Т/с"},
    {"Т/с \"Тайны следствия\" \"Последний свидетель\"", "Т/с"},
    {"Телесериал \"Каменская\". %d-я серия", "Т/с"},
    {"Сериал \"Понедельник начинается в субботу\"", "Т/с"},
    {"Д/ф \"Тайны океана\"", "Д/ф"},
    {"Д/с \"Великие реки России\". %d-я серия", "Д/с"},
    {"Документальный фильм \"Воскресенье в деревне\"", "Д/ф"},
    {"Футбол. Чемпионат России. \"Спартак\" - \"Зенит\". Прямая трансляция", "Футбол"},
    {"Хоккей. КХЛ. \"ЦСКА\" - \"СКА\"", "Хоккей"},
    {"Биатлон. Кубок мира. Спринт", "Биатлон"},
    {"Ток-шоу \"Пусть говорят\"", "Ток-шоу"},
    {"Телеигра \"Поле чудес\"", "Телеигра"},
    {"Телеигра \"Что? Где? Когда?\"", "Телеигра"},
    {"Концерт \"Песня года\"", "Концерт"},
    {"\"Суббота. Вечер. Москва\"", ""},
};

// Five entries; callers draw with pick(5), so this count and the list must change together.
const char* const kAnnouncements[] = {
    "Премьера сезона. Новые серии каждый вечер.",
    "Лучшие фильмы недели в нашем эфире.",
    "Прямая трансляция матча. Комментирует Виктор Гусев.",
    "Впервые на телеэкране: документальная история великих открытий.",
    "Семейный вечер: старые добрые комедии.",
};

// Indexed by channel % 3.
const char* const kCategories[] = {"Для газет", "Для журналов", "Для сайта"};

// Only the first %d is replaced, e.g. episode 7 turns "%d-я серия" into "7-я серия"; a title
// without %d comes back unchanged.
std::string replaceEpisode(std::string title, int episode) {
    const size_t at = title.find("%d");
    if (at != std::string::npos)
        title.replace(at, 2, std::to_string(episode));
    return title;
}

// The short title as delivered: a typed title from its first quoted name on,
// anything else whole.
std::string shortTitle(const std::string& title, const std::string& type) {
    // For example, "Х/ф \"Офицеры\"" with type "Х/ф" gives "\"Офицеры\"", while "Новости" has no
    // quote and stays whole.
    const size_t quote = title.find('"');
    if (type.empty() || quote == std::string::npos)
        return title;
    return title.substr(quote);
}

// The array length as an int, for pick.
template <size_t N>
constexpr int count(const Show (&)[N]) {
    return static_cast<int>(N);
}

// Times as editors write them: "9.30", "09.30", "9:30", "21:00".
std::string timeText(int minutes, int style) {
    // Hours wrap at 24. Style 0 gives "9.30", 1 "9:30", 2 "09.30" and 3 "09:30"; for example,
    // minute 1470 in style 3 gives "00:30".
    const int h = (minutes / 60) % 24, m = minutes % 60;
    const char separator = style % 2 == 0 ? '.' : ':';
    std::string hours = std::to_string(h);
    if (style >= 2 && h < 10)
        hours = "0" + hours;
    const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    return hours + separator + mm;
}

class Generator {
public:
    explicit Generator(const GeneratorOptions& o) : m_o(o), m_random(o.seed) {
        if (o.startYear == 0) {
            // The day number since the Unix epoch in UTC, moved back dayOfWeek(today)-1 days, to
            // the day that dayOfWeek numbers 1.
            const int64_t today = static_cast<int64_t>(std::time(nullptr)) / 86400;
            m_startDay = today - (dayOfWeek(today) - 1);
        } else {
            m_startDay = daysFromCivil({o.startYear, o.startMonth, o.startDay});
        }
        // Keys start at the Unix second of 9:00 two days before the start day and grow by 37 to
        // 336 per programme, so they stay distinct and ascending.
        m_nextKey = m_startDay * 86400 - 2 * 86400 + 9 * 3600;  // saved two days before
    }

    Catalogue run() {
        Catalogue c;
        c.subscribers.push_back(m_o.subscriber);
        for (int channel = 0; channel < m_o.channels; ++channel) {
            // With itemsPerProgramme set, the per-day count is its ceiling over the days: 100
            // items over 7 days gives 15 a day, 105 in all, which the resize below cuts to exactly
            // 100.
            const int perDay = m_o.itemsPerProgramme > 0
                                   ? (m_o.itemsPerProgramme + m_o.days - 1) / m_o.days
                                   : m_o.itemsPerDay;
            auto main = tab(channel, "R", "", perDay, m_o.days);
            if (m_o.itemsPerProgramme > 0)
                main.items.resize(m_o.itemsPerProgramme);
            // Recomputed after the resize, because tab set counts from the untrimmed list.
            main.counts = static_cast<int>(main.items.size());
            c.programmes.push_back(std::move(main));
            if (!m_o.extras)
                continue;
            // Extras follow the channel index: weekday programmes on channels 1, 4, 7…, edit lists
            // on 2, 6, 10… and announcements on 3, 7, 11…, so channel 7 gets both of the last two.
            if (channel % 3 == 1)
                c.programmes.push_back(tab(channel, "S", cp("Будни"), perDay / 2, 5));
            if (channel % 4 == 2)
                c.programmes.push_back(tab(channel, "P", cp("Правка"), 3, 1));
            if (channel % 4 == 3)
                c.programmes.push_back(announcements(channel));
        }
        // These four are added once, after all the channel programmes, so their keys come after
        // those of the channel programmes.
        if (m_o.extras && m_o.channels > 0) {
            c.programmes.push_back(text(0, "A", cp("Анонс"), weekHighlights()));
            c.programmes.push_back(text(m_o.channels > 1 ? 1 : 0, "P", cp("Правка"), edits()));
            c.programmes.push_back(attachedFile(0));
            c.programmes.push_back(guide());
        }
        return c;
    }

private:
    // Uniform in 0..n-1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // The list has 30 names; past it, channels are named "Канал N" with N 1-based, so index 30
    // gives "Канал 31".
    std::string channelName(int channel) const {
        constexpr int known = sizeof kChannels / sizeof kChannels[0];
        if (channel < known)
            return cp(kChannels[channel]);
        return cp("Канал ") + std::to_string(channel + 1);
    }

    CatalogueProgramme programme(int channel, const char* variant, std::string subvariant,
                                 const char* types) {
        CatalogueProgramme p;
        p.key = m_nextKey;
        m_nextKey += 37 + pick(300);
        // Every programme is dated on the start day; its items carry their own days.
        p.date = day(0);
        p.channel = channelName(channel);
        p.variant = variant;
        p.subvariant = std::move(subvariant);
        p.category = cp(kCategories[channel % 3]);
        p.num = channel + 1;
        // Regional feeds run some hours ahead of Moscow.
        p.shiftTime = channel % 5 == 3 ? 2 : channel % 5 == 4 ? 4 : 0;
        p.types = types;
        return p;
    }

    std::string day(int offset) const { return mirvaly::dateText(m_startDay + offset); }

    CatalogueProgramme tab(int channel, const char* variant, std::string subvariant, int perDay,
                           int days) {
        CatalogueProgramme p = programme(channel, variant, std::move(subvariant), "TAB");
        // The time style follows channel % 4, the mapping timeText uses.
        const int style = channel % 4;
        // Never exceeds the catalogue's days, so a 5-day weekday programme in a 3-day catalogue
        // gets 3 days.
        for (int d = 0; d < std::min(days, m_o.days); ++d) {
            // From 6:00 to about 2:00 the next night.
            const int span = 20 * 60;
            int minute = 6 * 60;
            int newsHour = 6;
            bool bedtime = false;
            for (int i = 0; i < perDay; ++i) {
                const Show& show = showAt(minute, newsHour, bedtime);
                const std::string title = replaceEpisode(cp(show.title), 1 + pick(24));
                const std::string type = cp(show.type);
                p.items.push_back(
                    {day(d), timeText(minute, style), title, type, shortTitle(title, type), ""});
                // step shares the 20-hour span evenly among the items; each gap is the step less a
                // quarter, plus up to half of it, rounded down to 5 and plus 5 minutes. With 40
                // items, step is 30 and each gap is (23+0..15)/5*5+5, that is 25 to 40 minutes.
                const int step = std::max(1, span / std::max(1, perDay));
                minute += std::max(1, step - step / 4 + pick(step / 2 + 1)) / 5 * 5 + 5;
            }
        }
        p.counts = static_cast<int>(p.items.size());
        return p;
    }

    // Morning programmes before 9:00, news on the first item of every third
    // hour, the children's good-night programme before 21:00, else anything.
    const Show& showAt(int minute, int& newsHour, bool& bedtime) {
        // The rules are checked in order: the good-night slot wins once per day between 20:30 and
        // 21:00, then news, then morning shows, then the general list.
        if (minute >= 20 * 60 + 30 && minute < 21 * 60 && !bedtime) {
            bedtime = true;
            return kBedtime;
        }
        // News comes once three hours have passed since newsHour and before 22:00; newsHour then
        // rounds down to a multiple of 3. From the start value 6, 9:05 is news and sets 9, so the
        // next news comes at 12:00 or later, and news in the 21:00 hour is the evening news.
        if (minute >= (newsHour + 3) * 60 && minute < 22 * 60) {
            newsHour = minute / 60 / 3 * 3;
            return newsHour == 21 ? kEveningNews : kNews[pick(count(kNews))];
        }
        if (minute < 9 * 60)
            return kMorning[pick(count(kMorning))];
        return kShows[pick(count(kShows))];
    }

    CatalogueProgramme announcements(int channel) {
        // One item per day; each then gets a random announcement text.
        CatalogueProgramme p = tab(channel, "A", cp("Анонс"), 1, m_o.days);
        for (auto& item : p.items)
            item.anons = cp(kAnnouncements[pick(5)]);
        return p;
    }

    CatalogueProgramme text(int channel, const char* variant, std::string subvariant,
                            std::string body) {
        // TXT programmes carry their body in content rather than in items.
        CatalogueProgramme p = programme(channel, variant, std::move(subvariant), "TXT");
        p.content = std::move(body);
        return p;
    }

    std::string weekHighlights() {
        // CRLF line ends. Each day has its date, a time from 19:00 to 19:55 in 5-minute steps with
        // a show whose %d is the day's 1-based number, and an indented announcement.
        std::string t = cp("АНОНС НЕДЕЛИ\r\n\r\n");
        for (int d = 0; d < m_o.days; ++d) {
            t += day(d) + "\r\n";
            t += timeText(19 * 60 + 5 * pick(12), 0) + " " +
                 replaceEpisode(cp(kShows[pick(count(kShows))].title), 1 + d) + "\r\n";
            t += "    " + cp(kAnnouncements[pick(5)]) + "\r\n";
        }
        return t;
    }

    // Fixed text naming the third and the fifth day from the start.
    std::string edits() {
        return cp("ИЗМЕНЕНИЯ В ПРОГРАММЕ\r\n\r\n") + day(2) +
               cp("\r\nВместо Х/ф \"Офицеры\" в 21.30 смотрите Х/ф \"Служебный роман\".\r\n") +
               day(4) + cp("\r\n23:15 Футбол. Обзор тура - время уточняется.\r\n");
    }

    CatalogueProgramme attachedFile(int channel) {
        CatalogueProgramme p = programme(channel, "R", cp("Файл"), "FIL");
        p.fileName = channelName(channel) + cp(" неделя.rtf");
        // An RTF body declaring code page 1251; each byte of cp's output from 0x80 up is written
        // as \'hh with two lowercase hex digits, so the RTF text stays 7-bit.
        std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times New Roman;}}\r\n";
        for (unsigned char c : cp("Программа передач на неделю")) {
            static const char hex[] = "0123456789abcdef";
            if (c < 0x80) {
                rtf += static_cast<char>(c);
            } else {
                rtf += "\\'";
                rtf += hex[c >> 4];
                rtf += hex[c & 15];
            }
        }
        rtf += "\\par\r\n}\r\n";
        p.content = rtf;
        return p;
    }

    CatalogueProgramme guide() {
        CatalogueProgramme p = programme(0, "R", cp("Гид"), "TAB");
        // The guide overrides the channel-derived fields: its own channel name and category, the
        // number after the last channel, and no shift.
        p.channel = cp("Телегид");
        p.category = cp("Гиды");
        p.num = m_o.channels + 1;
        p.shiftTime = 0;
        for (int d = 0; d < m_o.days; ++d) {
            const std::string title = replaceEpisode(cp(kShows[pick(count(kShows))].title), 1);
            // One 20:00 item per day; the name field holds the title without the "Выбор дня: "
            // prefix.
            p.items.push_back({day(d), "20:00", cp("Выбор дня: ") + title, cp("Гид"), title, ""});
        }
        p.counts = static_cast<int>(p.items.size());
        return p;
    }

    GeneratorOptions m_o;
    std::mt19937 m_random;
    // m_startDay counts days since the epoch; m_nextKey is the next programme key, in seconds.
    int64_t m_startDay = 0;
    int64_t m_nextKey = 0;
};

}  // namespace

// offset is added to the day count, so it may cross month and year ends before mirvaly::dateText
// formats the result.
std::string dateText(int year, int month, int day, int offset) {
    return mirvaly::dateText(daysFromCivil({year, month, day}) + offset);
}

// Each call builds a fresh Generator, so the same options give the same catalogue unless the start
// year is 0.
Catalogue generateCatalogue(const GeneratorOptions& options) {
    return Generator(options).run();
}

}  // namespace mirvaly::reference
