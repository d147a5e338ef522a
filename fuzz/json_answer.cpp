// Answers of the web service: parsing, the error checks, the validation
// errors of new records, the redaction of secrets, writing the parse back.

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/server/QelAnswerRedaction.h"

using namespace quelmarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::Bytes(data, size);
    const QelString text(bytes);

    QelJsonDocument document;
    if (QelJsonParseUtf8(document, bytes)) {
        const std::wstring written = QelJsonWrite(document);
        QelJsonDocument again;
        // What the writer wrote must parse again.
        if (!QelJsonParse(again, written)) __builtin_trap();
        QelValueJson::ToValue(document);
        QelValueJson::HasServerError(document, false);
        QelValueJson::IsInternalServerError(document, false);
        QelValueJson::NeedsMigration(document, false);
    }
    QelValueJson::ResponseHasError(text, false);
    std::vector<QelValueJson::RecordError> errors;
    QelValueJson::GetNewRecordErrors(text, errors);

    const QelString redacted = RedactAnswer(text, {QelString(L"s3cr3t-token")});
    if (redacted.find(L"s3cr3t-token") != QelString::npos) __builtin_trap();
    return 0;
}
