#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// The proxy every HTTP request goes through, from the proxy file
// "quelmarin-proxy-info.txt": address (empty: no proxy), port (-1 when the
// file names none), tunnelling flag (kept, not applied) and the host patterns
// that bypass the proxy.
class QelProxySettings {
public:
    QelProxySettings();
    // Reads a proxy file; its result is dropped.
    explicit QelProxySettings(const QelFile& file);
    QelProxySettings(const QelProxySettings&) = default;
    QelProxySettings& operator=(const QelProxySettings&) = default;

    // 17 when the file does not exist, the line-file error (5 for no lines)
    // when it cannot be read, else 0. Bypass entries are appended.
    QelError ReadProxyFile(const QelFile& file);
    // Replaces the file's lines with this record; nothing is written (0) for
    // a path that is no text file. Reading it back gives the same record.
    QelError WriteProxyFile(const QelFile& file) const;

    bool HasProxy() const { return !m_url.empty(); }
    const QelString& GetUrl() const { return m_url; }
    int GetPort() const { return m_port; }
    bool GetTunneling() const { return m_tunneling; }
    const std::vector<QelString>& GetNoProxyList() const { return m_noProxy; }

private:
    QelString m_url;
    int m_port;
    bool m_tunneling;
    std::vector<QelString> m_noProxy;
};

}  // namespace quelmarin
