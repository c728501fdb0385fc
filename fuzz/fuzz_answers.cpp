// Fuzz target: the answers file.  Any text is read as an answers file; a refusal must name the
// file and the line and keep the answers loaded before, and the answers that load are matched
// against questions and taken apart as the responder does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/hostStatus.h"
#include "host/hostUiAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size), error;
    hostUiAnswers_clear();
    hostUiAnswers_loadText("kept => Yes\n", "before.txt", &error);
    if (hostUiAnswers_loadText(text, "fuzz.txt", &error) != HOST_SUCCESS) {
        if (error.rfind("fuzz.txt:", 0) != 0) std::abort();
        if (hostUiAnswers_all().size() != 1 || hostUiAnswers_all()[0].file != "before.txt") std::abort();
        return 0;
    }
    std::vector<HostUiAnswer> all = hostUiAnswers_all();
    for (const HostUiAnswer& a : all) {
        hostUiAnswers_patternMatches(a, text);
        hostUiAnswers_patternMatches(a, a.patternText);
        int toggle = 0;
        std::string main = hostUiAnswers_splitToggle(a.answer, &toggle), value, why;
        hostUiAnswers_unquote(main, &value, &why);
        hostUiAnswers_take("users.retryRead", a.patternText);
    }
    hostUiAnswers_unused();
    return 0;
}
