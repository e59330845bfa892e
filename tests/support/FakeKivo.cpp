/*
 * Holds the scripted state and turns a transfer start into matching queues: one for the
 * connection, one for the kind's state. Both get the same length, which keeps a polling loop in
 * step.
 */
#include "FakeKivo.h"

namespace kivotest {

void FakeKivo::reset()
{
    *this = FakeKivo();
}

void FakeKivo::connectModule(unsigned char mode, unsigned char major, unsigned char minor)
{
    connection.set(KIVO_CONNECTED);
    this->mode = mode;
    versionMajor = major;
    versionMinor = minor;
}

void FakeKivo::acceptValues(bool answer)
{
    acceptValue = [answer](int, const std::string&) { return answer; };
}

void FakeKivo::scriptTransfer(TransferKind kind, std::vector<unsigned char> progress, unsigned char finalState)
{
    (kind == TransferKind::Load ? loadScript_ : saveScript_) = TransferScript{std::move(progress), finalState};
}

void FakeKivo::startTransfer(TransferKind kind)
{
    const bool load = kind == TransferKind::Load;
    const std::optional<TransferScript>& script = load ? loadScript_ : saveScript_;
    if (!script)
        return;
    const unsigned char running = load ? KIVO_LOADING : KIVO_SAVING;
    // Progress {10, 50, 90} on a load queues KIVO_LOADING three times; the steady value from
    // before the start is passed on to follow them.
    connection.script(std::vector<unsigned char>(script->progress.size(), running), connection.steady());
    (load ? loadState : saveState).script(script->progress, script->finalState);
}

FakeKivo& fake()
{
    static FakeKivo instance;
    return instance;
}

} // namespace kivotest
