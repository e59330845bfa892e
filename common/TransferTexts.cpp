#include "TransferTexts.h"

#include <cstdio>

std::string LoadStateText(TransferOutcome outcome, bool toFile)
{
    const char* prefix = outcome == TransferOutcome::Running     ? "SYNC IN PROGRESS (Kivo ===> "
                         : outcome == TransferOutcome::Succeeded ? "SYNC SUCCESS (Kivo ===> "
                                                                 : "SYNC ERROR (Kivo ===> ";
    return std::string(prefix) + (toFile ? "File)" : "PC)");
}

std::string SaveStateText(TransferOutcome outcome, bool fromFile, unsigned char finalState)
{
    const char* direction = fromFile ? "File" : "PC";
    if (outcome == TransferOutcome::Failed) {
        char text[64];
        std::snprintf(text, sizeof text, "SYNC ERROR %x (%s ===> Kivo)", finalState, direction);
        return text;
    }
    const char* prefix = outcome == TransferOutcome::Running ? "SYNC IN PROGRESS (" : "SYNC SUCCESS (";
    return std::string(prefix) + direction + " ===> Kivo)";
}
