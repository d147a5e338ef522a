/*
 * Loads and saves the proxy settings as "KEY = value" lines. ReadProxyFile matches each line
 * against the four keys through ReadKeyLine. WriteProxyFile emits the same keys, so the file reads
 * back as the record.
 */
#include "common/server/QelProxySettings.h"

#include "common/files/QelFile_txt.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"
#include "common/server/QelServerEnvironment.h"

namespace quelmarin {

namespace {

const char* const kKeyProxyUrl = "PROXY_URL";
const char* const kKeyProxyPort = "PROXY_PORT";
const char* const kKeyTunneling = "ENABLE_PROXY_TUNNELING";
const char* const kKeyNoProxy = "NOPROXY";

QelString KeyLine(const char* key, const QelString& value) { return QelString(key) + " = " + value; }

}  // namespace

QelProxySettings::QelProxySettings() : m_port(-1), m_tunneling(false) {}

QelProxySettings::QelProxySettings(const QelFile& file) : QelProxySettings() { ReadProxyFile(file); }

QelError QelProxySettings::ReadProxyFile(const QelFile& file) {
    QelFile_txt text(file);
    if (!text.Exists()) return QelError(QelErrorCode::DOES_NOT_EXIST);
    const QelError read = text.Read();
    if (read.IsError()) return read;

    for (const QelString& line : text.GetLines()) {
        QelString value;
        // Keys are tried in order on each line, and a line matching none is skipped. A repeated
        // key keeps its last value, except NOPROXY.
        if (ReadKeyLine(line, kKeyProxyUrl, value)) {
            m_url = value;
        } else if (ReadKeyLine(line, kKeyProxyPort, value)) {
            m_port = value.ToInt();
        } else if (ReadKeyLine(line, kKeyTunneling, value)) {
            m_tunneling = value.ToBool();
        } else if (ReadKeyLine(line, kKeyNoProxy, value)) {
            // Appended: reading a second file into the same record adds its patterns to those of
            // the first.
            m_noProxy.push_back(value);
        }
    }
    return QelError();
}

QelError QelProxySettings::WriteProxyFile(const QelFile& file) const {
    QelFile_txt text(file);
    if (!text.IsSet()) return QelError();
    std::vector<QelString> lines;
    lines.push_back(KeyLine(kKeyProxyUrl, m_url));
    // Written even when it is -1, that is, when no port was named.
    lines.push_back(KeyLine(kKeyProxyPort, QelString(QelStringUtil::ToString(m_port))));
    lines.push_back(KeyLine(kKeyTunneling, QelStringUtil::TrueFalseText(m_tunneling)));
    const QelString quote(QelSharedConstants::DOUBLE_QUOTE);
    // Quoted here because ReadKeyLine removes one pair of double quotes when the file is read.
    for (const QelString& entry : m_noProxy) lines.push_back(KeyLine(kKeyNoProxy, quote + entry + quote));
    text.SetLines(lines);
    return text.Write();
}

}  // namespace quelmarin
