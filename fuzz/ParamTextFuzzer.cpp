// The host services' parameter texts over any input: every value the services read is
// read or refused with the operator's message, never a crash.

#include "fuzz/FuzzSupport.h"
#include "fundhost/Database.h"
#include "fundhost/ParamText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    // A refusal is a valid outcome as long as it carries a message for the operator.
    auto refusedWithMessage = [](const fundhost::ServiceError &e) {
        if (e.message().isEmpty())
            fuzz::finding("refused without a message");
    };
    // The outer handler covers the constructor: if the whole text is refused, no value is read.
    try {
        const fundhost::ParamText p(text);
        // YWRQ and ywrq differ only in case, so both spellings go through the lookup.
        static const char *const names[] = {"FundID", "CombiID", "YWRQ", "ywrq", "TransferID", "FundID_ZC", "FundID_ZR",
                                            "BeginDate", "EndDate", "a_l_jgtype"};
        for (const char *name : names) {
            // Each read has its own handler, so one refusal does not skip the reads after it. Ten
            // names with six readers make 60 reads for an accepted text. The values are discarded.
            auto each = [&](auto read) {
                try {
                    read(name);
                } catch (const fundhost::ServiceError &e) {
                    refusedWithMessage(e);
                }
            };
            each([&](const char *n) { p.text(n); });
            each([&](const char *n) { p.integer(n); });
            each([&](const char *n) { p.accountSetId(n); });
            each([&](const char *n) { p.portfolioCode(n); });
            each([&](const char *n) { p.dayNumber(n); });
            each([&](const char *n) { p.dateText(n); });
        }
    } catch (const fundhost::ServiceError &e) {
        refusedWithMessage(e);
    }
    return 0;
}
