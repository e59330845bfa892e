/*
 * Finds the handler entry for a message by walking a chain of message maps from the object's own
 * class towards its bases. The root class closes the chain with an empty map that has no base.
 */
#include "CmdTarget.h"

#include <QApplication>
#include <QCursor>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        // A null handler ends a map, so entries placed after one are not reached.
        for (const MessageMapEntry* e = map->entries; e->handler; ++e) {
            // A registered message's number is read at each lookup, so it may be assigned after
            // the map is built.
            const UINT entryMessage = e->registeredMessage ? *e->registeredMessage : e->message;
            if (entryMessage == message && e->code == code && id >= e->firstId && id <= e->lastId)
                return e;
        }
    }
    return nullptr;
}

void CCmdTarget::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CCmdTarget::EndWaitCursor() { QApplication::restoreOverrideCursor(); }
