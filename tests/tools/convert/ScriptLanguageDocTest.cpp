#include "engine/script/ScriptCommandTable.h"
#include "tools/convert/check/ArgumentCounts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace TESK {
namespace {

// A documented keyword is a row of a table headed "| Keyword | Args |" that starts with the keyword in
// backticks: "| `Keyword` | count | ...". The map holds each one's count column as written.
std::map<std::string, std::string> documentedKeywords(int& duplicates) {
    std::ifstream file(TESK_SCRIPT_LANGUAGE_DOC);
    EXPECT_TRUE(file.good()) << TESK_SCRIPT_LANGUAGE_DOC;
    std::map<std::string, std::string> rows;
    duplicates = 0;
    std::string line;
    bool inKeywordTable = false;
    while (std::getline(file, line)) {
        if (line.rfind("|", 0) != 0) {
            inKeywordTable = false;
            continue;
        }
        if (line.rfind("| Keyword | Args |", 0) == 0) inKeywordTable = true;
        if (!inKeywordTable || line.rfind("| `", 0) != 0) continue;
        const size_t close = line.find('`', 3);
        if (close == std::string::npos) continue;
        const std::string keyword = line.substr(3, close - 3);
        const size_t countStart = line.find('|', close) + 1;
        const size_t countEnd = line.find('|', countStart);
        std::string count = line.substr(countStart, countEnd - countStart);
        count.erase(0, count.find_first_not_of(' '));
        count.erase(count.find_last_not_of(' ') + 1);
        if (!rows.emplace(keyword, count).second) ++duplicates;
    }
    return rows;
}

std::string countText(const ArgumentCount& count) {
    if (count.maximum == ArgumentCount::kAny) return std::to_string(count.minimum) + "+";
    if (count.minimum == count.maximum) return std::to_string(count.minimum);
    return std::to_string(count.minimum) + "-" + std::to_string(count.maximum);
}

// The reference documents exactly the keywords of the command table, each once.
TEST(ScriptLanguageDoc, DocumentsExactlyTheKeywordsTheEngineKnows) {
    int duplicates = 0;
    const std::map<std::string, std::string> rows = documentedKeywords(duplicates);
    EXPECT_EQ(duplicates, 0);
    std::set<std::string> known;
    for (std::string_view keyword : ScriptCommandTable::keywords()) {
        known.emplace(keyword);
        EXPECT_TRUE(rows.count(std::string(keyword))) << "not documented: " << keyword;
    }
    for (const auto& [keyword, count] : rows)
        EXPECT_TRUE(known.count(keyword)) << "documented but unknown to the engine: " << keyword;
}

// Every count the reference gives is the count the engine acts on; a keyword it does not act on is marked
// as ignored.
TEST(ScriptLanguageDoc, ArgumentCountsAreTheEnginesCounts) {
    int duplicates = 0;
    const std::map<std::string, std::string> rows = documentedKeywords(duplicates);
    std::ifstream file(TESK_SCRIPT_LANGUAGE_DOC);
    std::stringstream text;
    text << file.rdbuf();
    for (const auto& [keyword, count] : rows) {
        ArgumentCount expected;
        const std::string ignoredRow =
            "| `" + keyword + "` | " + count + " | known keyword, ignored by this engine";
        if (argumentCountFor(keyword, expected)) {
            EXPECT_EQ(count, countText(expected)) << keyword;
            EXPECT_EQ(text.str().find(ignoredRow), std::string::npos) << keyword << " is acted on now";
        } else {
            const std::string row =
                "| `" + keyword + "` | " + count + " | known keyword, ignored by this engine";
            EXPECT_NE(text.str().find(row), std::string::npos) << keyword;
        }
    }
}

} // namespace
} // namespace TESK
