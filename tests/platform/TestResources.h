/*
 * Numbers the test dialogs, their string and controls; dialogs share kEdit.
 */
#pragma once

enum : int {
    kTestDialog = 100,
    kChildDialog = 101,
    kTestString = 102,
    kButton = 1000,
    kCheck = 1001,
    kLabel = 1002,
    kEdit = 1003,
    kCombo = 1004,
};
