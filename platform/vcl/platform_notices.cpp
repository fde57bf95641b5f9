/*
 * Each notice line goes to the installed sink, or to standard error with a newline while none is
 * set.
 */
#include "platform/vcl/platform_notices.h"

#include <cstdio>

namespace vcl {
namespace {

NoticeSink sink = nullptr;

} // namespace

void SetNoticeSink(NoticeSink newSink) { sink = newSink; }

void Notice(const AnsiString &line) {
  if (sink)
    sink(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace vcl
