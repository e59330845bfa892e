/*
 * Holds the process's one answerer as a pointer it never deletes; null means none is installed.
 */
#include "Answerer.h"

namespace platform {

namespace {

Answerer* g_answerer = nullptr;

} // namespace

Answerer* Answerer::Installed() { return g_answerer; }

void Answerer::Install(Answerer* answerer) { g_answerer = answerer; }

} // namespace platform
