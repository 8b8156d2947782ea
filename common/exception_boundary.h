// The one way an interface boundary meets what its body throws: the catch
// order lives here, what each kind of failure logs and returns lives with
// the boundary.
#pragma once

#include <exception>

namespace exception_boundary_detail {

// Called while an exception is being handled: rethrows it to hand it to the
// handler of its kind, the own types tried first in their order.
template <class On>
int Dispatch(On& on)
{
    try {
        throw;
    } catch (const std::exception& e) {
        return on(e);
    } catch (...) {
        return on();
    }
}

template <class Own, class... MoreOwn, class On>
int Dispatch(On& on)
{
    try {
        throw;
    } catch (const Own& e) {
        return on(e);
    } catch (...) {
        return Dispatch<MoreOwn...>(on);
    }
}

}  // namespace exception_boundary_detail

// body's result or, when it throws, on's for what it threw: on(e) with e as
// the first of the types Own... it is (a boundary's own exceptions, a
// derived type before its base), on(e) with e as std::exception for any
// other standard exception, on() for anything else. What on throws itself
// is not caught again.
template <class... Own, class Body, class On>
int AtExceptionBoundary(Body&& body, On&& on)
{
    try {
        return body();
    } catch (...) {
        return exception_boundary_detail::Dispatch<Own...>(on);
    }
}

// Lambdas joined into one overload set: the handlers of AtExceptionBoundary.
template <class... Handler>
struct BoundaryHandlers : Handler...
{
    using Handler::operator()...;
};
template <class... Handler>
BoundaryHandlers(Handler...) -> BoundaryHandlers<Handler...>;
