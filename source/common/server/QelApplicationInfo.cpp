#include "common/server/QelApplicationInfo.h"

namespace quelmarin {

namespace {

struct CadSystemName {
    int value;
    const wchar_t* recognised;
    const wchar_t* written;
};

const CadSystemName kCadSystems[] = {
    {QelCadSystem::CREO, L"CREO", L"Creo"},
    {QelCadSystem::SOLIDWORKS, L"SOLIDWORKS", L"Solidworks"},
    {QelCadSystem::NX, L"NX", L"NX"},
    {QelCadSystem::CATIA, L"CATIA", L"Catia"},
};

const wchar_t kProductWord[] = L"QUELMARIN";

}  // namespace

int QelCadSystem::FromString(const QelString& text) {
    const QelString upper = text.MakeUpper();
    for (const CadSystemName& name : kCadSystems) {
        if (upper == name.recognised) return name.value;
    }
    return NONE;
}

QelString QelCadSystem::ToString(int value) {
    for (const CadSystemName& name : kCadSystems) {
        if (value == name.value) return QelString(name.written);
    }
    return QelString();
}

void QelApplicationInfo::Set(const QelCadSystem& cadSystem, const QelString& versionText,
                             const QelString& cadVersion, const QelVersion& hostVersion,
                             const QelString& buildText, bool second, bool fifth, bool productArgument,
                             bool third) {
    m_cadSystem = cadSystem;
    m_versionText = versionText;
    m_cadVersion = cadVersion;
    m_hostVersion = hostVersion;
    m_buildText = buildText;
    m_flag2 = second;
    m_flag5 = fifth;
    m_flag4 = productArgument;
    m_flag3 = third;
}

bool QelApplicationInfo::IsProductArgument(const std::vector<QelString>& arguments) {
    if (arguments.size() < 2) return false;
    const QelString& argument = arguments[1];
    // Checked before the first character is dropped: the host may hand over
    // an empty argument.
    if (argument.size() < 2) return false;
    return argument.Substr(1).MakeUpper() == kProductWord;
}

}  // namespace quelmarin
