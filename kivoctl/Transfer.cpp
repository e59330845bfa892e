#include "Transfer.h"

#include "RefusedPair.h"
#include "TransferTexts.h"
#include "kivo/kivolib.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(5);
constexpr int kBarWidth = 30;

// kivoconf's running text and a bar on stderr, redrawn in place, only where
// a person watches it.
class ProgressBar {
public:
    explicit ProgressBar(std::string text) : m_text(std::move(text)), m_shown(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar()
    {
        if (m_drawn)
            std::fputs("\n", stderr);
    }
    void Show(unsigned progress)
    {
        if (!m_shown || progress > 100 || static_cast<int>(progress) == m_last)
            return;
        m_last = static_cast<int>(progress);
        const int filled = static_cast<int>(progress) * kBarWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3u%%", m_text.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kBarWidth - filled), ' ').c_str(), progress);
        std::fflush(stderr);
        m_drawn = true;
    }

private:
    std::string m_text;
    bool m_shown;
    bool m_drawn = false;
    int m_last = -1;
};

unsigned char waitForEnd(const std::string& runningText, unsigned char runningState, unsigned char (*state)())
{
    ProgressBar bar(runningText);
    bar.Show(0);
    while (isKIVOConnected() == runningState) {
        bar.Show(state());
        std::this_thread::sleep_for(kPollStep);
    }
    const unsigned char final = state();
    if (final == KIVO_TRANSFER_OK)
        bar.Show(100);
    return final;
}

std::string withWords(const std::string& text, unsigned char state)
{
    char code[16];
    std::snprintf(code, sizeof code, "%x", state);
    return text + ": " + kivoResultText(state) + " (code " + code + ")";
}

} // namespace

TransferResult RunLoad(bool toFile)
{
    startKIVOLoadingSettings(toFile, 0);
    const unsigned char final =
        waitForEnd(LoadStateText(TransferOutcome::Running, toFile), KIVO_LOADING, getKIVOLoadingSettingsState);
    if (final == KIVO_TRANSFER_OK)
        return {true, final, LoadStateText(TransferOutcome::Succeeded, toFile)};
    return {false, final, withWords(LoadStateText(TransferOutcome::Failed, toFile), final)};
}

TransferResult RunSave(bool fromFile)
{
    startKIVOSaveSettings(fromFile);
    const unsigned char final =
        waitForEnd(SaveStateText(TransferOutcome::Running, fromFile), KIVO_SAVING, getKIVOSaveSettingsState);
    if (final == KIVO_TRANSFER_OK)
        return {true, final, SaveStateText(TransferOutcome::Succeeded, fromFile)};
    std::string text = withWords(SaveStateText(TransferOutcome::Failed, fromFile, final), final);
    if (final == KIVO_ERR_MODULE_REFUSED) {
        if (const std::string pair = RefusedPairText(); !pair.empty())
            text += ": " + pair;
    }
    return {false, final, text};
}

TransferResult RunSaveOnTop(const std::function<bool()>& reapply)
{
    const TransferResult first = RunSave(false);
    if (first.finalState != KIVO_ERR_CHANGED)
        return first;
    std::fputs("kivoctl: another program changed the parameters meanwhile: saving again on top of its values\n",
               stderr);
    const TransferResult load = RunLoad(false);
    if (!load.succeeded)
        return load;
    if (!reapply())
        return first;
    return RunSave(false);
}
