// CCmdTarget: an object that receives messages through a message map.
#pragma once

#include "Object.h"
#include "WinTypes.h"

class CCmdTarget;

// One entry of a message map. `message` is the window message; for WM_COMMAND
// and WM_NOTIFY `code` is the notification code and [firstId, lastId] the
// control or command ids. A registered message keeps its number in a variable,
// so its entry points at that variable instead.
using AfxHandler = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
struct MessageMapEntry {
    UINT message;
    UINT code;
    UINT firstId;
    UINT lastId;
    AfxHandler handler;
    const UINT* registeredMessage = nullptr;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries; // ends with an entry whose handler is null
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    virtual const MessageMap* GetMessageMap() const;
    // The first entry of this object's map chain that handles the message.
    const MessageMapEntry* FindMessageEntry(UINT message, UINT code, UINT id) const;

    void BeginWaitCursor();
    void EndWaitCursor();

protected:
    static const MessageMap* GetThisMessageMap();
};

// Declares a class's message map; BEGIN_MESSAGE_MAP / END_MESSAGE_MAP in
// MessageMap.h define it.
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const MessageMap* GetThisMessageMap(); \
                                                  \
public:                                           \
    const MessageMap* GetMessageMap() const override;
