/* Test helper: LC_CTYPE switched for one test and put back when it ends. */
#ifndef ZUB_TEST_CTYPELOCALE_H
#define ZUB_TEST_CTYPELOCALE_H

#include <locale.h>

#include <string>

namespace zubtest {

/* Switches LC_CTYPE for one test and puts the previous one back. */
class CtypeLocale {
   public:
    explicit CtypeLocale(const char *name) : saved_(setlocale(LC_CTYPE, nullptr)) {
        ok_ = setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeLocale() { setlocale(LC_CTYPE, saved_.c_str()); }
    bool ok() const { return ok_; }

   private:
    std::string saved_;
    bool ok_;
};

}  // namespace zubtest

#endif
