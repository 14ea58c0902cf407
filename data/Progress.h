#pragma once

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <limits>

// How far a long piece of work (reading and aligning frames, writing,
// exporting, a stack analysis) has come, and the user's wish to stop it.
// The work sets the total once, advances as it finishes pieces (from any
// thread of a parallel loop) and looks at cancelled() between pieces; the
// window reads fraction() and calls cancel() from its own thread. Lock-free,
// so reporting costs a relaxed add per piece.
//
// Work that stops on cancel() leaves what it was to fill as it was before,
// and tells its caller so (the caller decides what the user sees).
class Progress
{
public:
    void setTotal(long long total)
    {
        done_.store(0, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
    }
    void advance(long long pieces = 1)
    {
        done_.fetch_add(pieces, std::memory_order_relaxed);
        const long long all = advanced_.fetch_add(pieces, std::memory_order_relaxed) + pieces;
        if (all >= stopAt_.load(std::memory_order_relaxed))
            cancel();
    }

    // 0 to 1; 0 while no total is set.
    double fraction() const
    {
        const long long total = total_.load(std::memory_order_relaxed);
        const long long done = done_.load(std::memory_order_relaxed);
        if (total <= 0)
            return 0.0;
        return done >= total ? 1.0 : double(done) / double(total);
    }

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // Cancels once `pieces` have been done in all, whatever totals were set
    // meanwhile: a stop at a chosen point, for the soak run and for tests of
    // what a step stopped half-way leaves.
    void stopAfter(long long pieces) { stopAt_.store(pieces, std::memory_order_relaxed); }
    // The pieces done in all, as stopAfter counts them.
    long long piecesDone() const { return advanced_.load(std::memory_order_relaxed); }

    // The reason a step stopped by cancel() gives where it gives one.
    static QString cancelledText() { return QCoreApplication::translate("Progress", "cancelled"); }

private:
    std::atomic<long long> total_{0};
    std::atomic<long long> done_{0};
    std::atomic<long long> advanced_{0};
    std::atomic<long long> stopAt_{std::numeric_limits<long long>::max()};
    std::atomic<bool> cancelled_{false};
};
