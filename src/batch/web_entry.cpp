// mapconv-batch in a page's worker: the filter's own run over one file of the worker's
// file system, output and messages to the descriptors the worker's script opened.
#include <emscripten.h>

#include "batch/filter.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE int mapconv_web_batch(const char* input, int form, int format,
                                                      int strict, int output_fd, int error_fd) {
    batch::Settings settings;
    settings.form = static_cast<batch::Form>(form);
    settings.format = static_cast<batch::Format>(format);
    settings.strict = strict != 0;
    settings.progress = batch::ProgressChoice::on;
    settings.jobs = 1;
    settings.files = {input};
    return batch::run(settings, output_fd, error_fd);
}
