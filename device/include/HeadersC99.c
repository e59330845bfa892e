/* Built with -std=c99 -pedantic -Werror: the installed headers are C99, as a
 * C program built on the library expects, included as such a program does. */
#include <kivo/kivolib.h>
#include <kivo/kivosim.h>

/* A caller may choose code by version before compiling it. */
#if KIVO_VERSION < KIVO_MAKE_VERSION(1, 0, 0)
#error "the version macros do not compare"
#endif

/* ISO C wants a translation unit to declare something. */
int kivoHeadersC99(void);
int kivoHeadersC99(void) { return KIVO_VERSION + (int)sizeof KIVO_VERSION_STR; }
