#pragma once

#include <vector>

#include "common/foundation/QelString.h"
#include "common/foundation/QelVersion.h"

namespace quelmarin {

// The host CAD system as a number: NONE 0, CREO 1, SOLIDWORKS 2, NX 3,
// CATIA 4. Holds any int it is given; only the named ones have a text.
class QelCadSystem {
public:
    enum Value : int {
        NONE = 0,
        CREO = 1,
        SOLIDWORKS = 2,
        NX = 3,
        CATIA = 4,
    };

    QelCadSystem() = default;
    QelCadSystem(int value) : m_value(value) {}  // implicit: "QelCadSystem system = QelCadSystem::CREO;"
    explicit QelCadSystem(const QelString& text) : m_value(FromString(text)) {}

    // The upper-cased text compared exactly with "CREO", "SOLIDWORKS", "NX"
    // and "CATIA"; anything else (surrounding blanks too) gives NONE.
    static int FromString(const QelString& text);
    // "Creo", "Solidworks", "NX", "Catia"; empty for NONE and unknown numbers.
    static QelString ToString(int value);
    QelString ToString() const { return ToString(m_value); }
    int GetValue() const { return m_value; }

    bool operator==(const QelCadSystem& other) const { return m_value == other.m_value; }
    bool operator!=(const QelCadSystem& other) const { return m_value != other.m_value; }
    bool operator<(const QelCadSystem& other) const { return m_value < other.m_value; }

private:
    int m_value = NONE;
};

// What the host application told us about itself at start-up. The launcher
// fills it once, right after the program-wide state exists; afterwards it is
// only read.
class QelApplicationInfo {
public:
    QelApplicationInfo() = default;

    // The bools land, in order, in flags 2, 5, 4 (the product argument) and
    // 3; flag 1 keeps its value.
    void Set(const QelCadSystem& cadSystem, const QelString& versionText, const QelString& cadVersion,
             const QelVersion& hostVersion, const QelString& buildText, bool second, bool fifth,
             bool productArgument, bool third);

    QelCadSystem GetCadSystem() const { return m_cadSystem; }
    void SetCadSystem(const QelCadSystem& cadSystem) { m_cadSystem = cadSystem; }
    // The host's version string as the toolkit entry handed it over.
    QelString GetVersionText() const { return m_versionText; }
    void SetVersionText(const QelString& text) { m_versionText = text; }
    // "Creo <release>.0", or empty when the release is unknown.
    QelString GetCadVersion() const { return m_cadVersion; }
    void SetCadVersion(const QelString& text) { m_cadVersion = text; }
    QelVersion GetHostVersion() const { return m_hostVersion; }
    QelString GetBuildText() const { return m_buildText; }
    bool GetFirstFlag() const { return m_flag1; }
    bool GetThirdFlag() const { return m_flag3; }
    bool HasProductArgument() const { return m_flag4; }

    // Whether the host was started with the product argument: a second
    // argument made of any one character followed by "QUELMARIN" in any
    // letter case. A missing, empty or one-character second argument is
    // simply not the product argument.
    static bool IsProductArgument(const std::vector<QelString>& arguments);

private:
    QelCadSystem m_cadSystem;
    QelString m_versionText;
    QelString m_cadVersion;
    QelVersion m_hostVersion;
    QelString m_buildText;
    bool m_flag1 = false;
    bool m_flag2 = false;
    bool m_flag3 = false;
    bool m_flag4 = false;
    bool m_flag5 = false;
};

// The installation's flags. The development flag starts false and nothing
// in the program sets it; behaviour that depends on it stays reachable for
// developers' builds only.
class QelInstallationFlags {
public:
    QelInstallationFlags() = default;

    bool IsDevelopment() const { return m_development; }

private:
    bool m_development = false;
};

}  // namespace quelmarin
