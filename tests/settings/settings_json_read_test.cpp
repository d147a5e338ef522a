// Reading the JSON settings file: the settings are those of the file's text
// as QelFile_json::Read gives it, however the file is laid out or encoded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/QelFile_json.h"
#include "common/files/QelJson.h"
#include "common/settings/QelSettings.h"
#include "server/http_fixture.h"

namespace quelmarin {
namespace {

class SettingsJsonRead : public testing::ServerFixture {
protected:
    static QelFile_json JsonFile() { return QelFile_json(QelFile(QelString(L"C:\\cfg\\settings.json"))); }

    // name=value|description of each setting.
    static std::vector<std::wstring> Texts(const QelSettingPtrList& settings) {
        std::vector<std::wstring> texts;
        for (const QelSettingPtr& setting : settings) {
            // When a setting has no description, the part after the bar is empty, as in
            // "DELIMITER=-|".
            texts.push_back(setting->GetName() + L"=" + setting->GetValue().ToString() + L"|" +
                            setting->GetDescription());
        }
        return texts;
    }
};

TEST_F(SettingsJsonRead, TheSettingsOfTheTextAsReadGivesIt) {
    MakeFolder("cfg");
    // The shared setting, left open so that each case closes it either with a description field or
    // with a bare closing brace.
    const std::string one = "{\"name\": \"DELIMITER\", \"value\": \"-\", \"product\": \"General\"";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"lines", "{\r\n  \"settings\": [\r\n    " + one + ", \"description\": \"d\"}\r\n  ]\r\n}", {L"DELIMITER=-|d"}},
        {"signature", "\xEF\xBB\xBF{\"settings\": [" + one + "}]}", {L"DELIMITER=-|"}},
        {"line end in a string", "{\"settings\": [" + one + ", \"description\": \"a\r\nb\"}]}", {L"DELIMITER=-|ab"}},
        {"no UTF-8", "{\"settings\": [" + one + ", \"description\": \"caf\xE9\"}]}", {L"DELIMITER=-|caf\u00E9"}},
        {"end of text", "{\"settings\": [" + one + "}]}\x1A{", {L"DELIMITER=-|"}},
        {"no JSON", "{\"settings\": [" + one + "}]", {}},
    };
    // Each case rewrites the same file before reading it, so the bytes of one case never reach the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile("cfg/settings.json", c.bytes);
        // Going by the expected lists, a line end inside a string is dropped ("a\r\nb" gives
        // "ab"), the byte after "caf" reads as é, whatever follows the end-of-text byte is
        // ignored, and a missing closing brace yields no settings at all.
        EXPECT_EQ(Texts(QelSettings(JsonFile()).GetAll()), c.expected);
    }
}

TEST_F(SettingsJsonRead, AFileObjectWithTextReadsThatTextFirst) {
    MakeFolder("cfg");
    MakeFile("cfg/settings.json", "\"value\": \"-\", \"product\": \"General\"}]}");
    QelFile_json file = JsonFile();
    // The set text opens the object and the file holds the rest, so the two form valid JSON only
    // when the set text is read before the file's bytes.
    file.SetContentText(L"{\"settings\": [{\"name\": \"DELIMITER\", ");
    EXPECT_EQ(Texts(QelSettings(file).GetAll()), std::vector<std::wstring>{L"DELIMITER=-|"});
}

}  // namespace
}  // namespace quelmarin
