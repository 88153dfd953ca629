/* A tracer for tests: appends "<tag>|<sink>|<format>|<text>" lines to $RAVELO_TEST_TRACER_OUT. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* Opens and closes the file on each call, so a line has left the stdio buffer before the sink
   returns its number. */
static void append(const char* sink, const char* format, const char* text)
{
    const char* path = getenv("RAVELO_TEST_TRACER_OUT");
    if (!path)
        return;
    FILE* f = fopen(path, "a");
    if (!f)
        return;
    fprintf(f, "%s|%s|%s|%s\n", TRACER_TAG, sink, format, text);
    fclose(f);
}

/* Returns 42 where the wide sink returns 43, so a caller can tell which one took its line; 0 is
   left to mean that none did. */
intptr_t PLZTRACERA(const char* module, const char* format, va_list args)
{
    char text[8192];
    vsnprintf(text, sizeof text, format, args);
    append(module[0] == '\0' ? "A" : "A-with-module", format, text);
    return 42;
}

#ifndef TRACER_NARROW_ONLY
intptr_t PLZTRACERW(const wchar_t* module, const wchar_t* format, va_list args)
{
    wchar_t wide[1024];
    vswprintf(wide, sizeof wide / sizeof wide[0], format, args);
    char text[4096];
    wcstombs(text, wide, sizeof text);
    /* The third column is a fixed word, since append takes narrow strings and this format is wide. */
    append(module[0] == L'\0' ? "W" : "W-with-module", "wide", text);
    return 43;
}

int32_t PZCRASHREPORT(void)
{
    return 7;
}
#endif
