// The resources of the tray icon and link tests.
#pragma once

enum : unsigned {
    kConnectedIcon = 130,    // icon with a tooltip string longer than 127 characters
    kDisconnectedIcon = 133, // icon without a tooltip string
    kTrayId = 131,           // icon id, menu and a short tooltip string
    kUnknownResource = 999,  // neither icon nor string
    kLinkDialog = 140,
    kLinkWithString = 2001, // a static whose id is also a string's
    kLinkWithoutString = 2002,
    kProperties = 32776,
    kSkin = 32778,
    kExit = 32772,
};

extern const char* const kStringLink;
