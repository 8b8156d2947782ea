#pragma once

// One deadline for a start's repairs. What another user left at the kit's
// names can be made to cost any time to clear away; so every repair of one
// start (each appender's opening, the lock, the tree, the store) and of one
// rollover shares one bound, and every loop that repairs looks at it.

#include <chrono>

using RemovalDeadline = std::chrono::steady_clock::time_point;

// Begins the repairs of a start or a rollover: about a second from now (the
// build's QOR_REPAIR_SECONDS), unless repairs begun earlier still run, which
// this one then shares. So a start whose logging, lock and tree each begin
// costs one second at most.
void BeginRepairs();

// The deadline the running repairs share; one already past when none runs.
RemovalDeadline RepairsUntil();

// Whether until is past.
bool Expired(RemovalDeadline until);

// The time BeginRepairs gives becomes time, and the repairs
// that run end: the next start's repairs get time (a test's start out of
// time from the first, or one given all it needs). Returns the time it
// replaces, to be put back.
RemovalDeadline::duration SetRepairTime(RemovalDeadline::duration time);
