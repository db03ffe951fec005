// Boost.JSON is used header-only; its compiled parts live in this one file of the whole program.
#include <boost/json/src.hpp>
