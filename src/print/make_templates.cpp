// Writes the template workbooks into the folder given: make_templates <folder>.
#include "print/templates.h"

#include "platform/files.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // A wrong argument count exits with 2, which is kept apart from 1, the exit for a failed
    // write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx_maketemplates <folder>\n");
        return 2;
    }
    // Each kind goes to <folder>/<templateName>.xlsx. The first failed write exits at once, so
    // kinds after it are not written.
    for (auto kind : {kx::print::TemplateKind::Target, kx::print::TemplateKind::Production}) {
        const std::string path = kx::joinPath(argv[1], kx::print::templateName(kind) + ".xlsx");
        if (!kx::print::writeTemplate(kind, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
