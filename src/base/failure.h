#pragma once
// A failed step: the error number that handlers show after their own text
// ("...错误号:" followed by the number), and a short description.
#include <stdexcept>
#include <string>

namespace kx {

enum ErrorNumber : int {
    kErrInvalidCall = 5,       // invalid procedure call or argument
    kErrOverflow = 6,          // a number beyond the range of a double
    kErrDivisionByZero = 11,
    kErrTypeMismatch = 13,
    kErrFileNotFound = 53,
    kErrFileAccess = 75,       // a file that exists but cannot be read
    kErrNoObject = 91,         // a control or object that is gone
    kErrNoSuchControl = 340,   // a control or menu element that does not exist
    kErrCannotCreateObject = 429, // a component object that cannot be created
    kErrEntryPointNotFound = 453, // a function missing from a shared library
    kErrNoCurrentRecord = 3021, // the record navigator stands on no row
    kErrDatabase = 3049,        // the database could not be read or written
    kErrReadOnly = 3027,        // the database cannot be written
    kErrBusy = 3218,            // another program holds the database's lock: try again
    kErrBadSource = 3131,       // a record source text that cannot be run
    kErrChangedElsewhere = 3197, // the row changed in the file since it was read: not written
};

class Failure : public std::runtime_error {
public:
    Failure(int number, const std::string &what) : std::runtime_error(what), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

// The error number of any exception: a Failure's own, else 5.
inline int errorNumberOf(const std::exception &e)
{
    if (auto *f = dynamic_cast<const Failure *>(&e))
        return f->number();
    return kErrInvalidCall;
}

} // namespace kx
