/*
 * Holds the one installed paint source as a pointer it never deletes.
 */
#include "PaintSource.h"

namespace platform {

namespace {
PaintSource* g_source = nullptr;
}

void PaintSource::Install(PaintSource* source) { g_source = source; }

PaintSource* PaintSource::Installed() { return g_source; }

} // namespace platform
