/*
 * Switches scripted answers on once per test class and clears the shared state before each test.
 */
#include "ProgramTest.h"

#include "FakeKivo.h"
#include "ScriptedAnswers.h"

namespace kivotest {

void ProgramTest::initTestCase() { ScriptedAnswers::Enable(); }

void ProgramTest::init()
{
    fake().reset();
    ScriptedAnswers::Reset();
}

} // namespace kivotest
