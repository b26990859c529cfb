// The LP master of the radius formulation: its multipliers always give a
// verified bound below the optimum, stopped between rounds or not, and run
// to the end it reaches the LP bound, which the verified bound then equals.
#include "certify/radius_master.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "certify/swap_search.hpp"
#include "certify/trusted_bound.hpp"
#include "enumeration.hpp"
#include "kernels/candidate_lists.hpp"
#include "random_instance.hpp"

namespace pmedian {
namespace {

TEST(RadiusMaster, StoppedOrNotItsMultipliersBoundTheOptimum) {
    std::mt19937 rng(21);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 4 + trial % 9;
        const int p = 1 + trial % 3;
        SCOPED_TRACE("trial=" + std::to_string(trial));
        State s = testing::random_state(n, p, trial % 2 ? testing::Distances::whole : testing::Distances::tied, rng);
        build_candidate_lists(s);
        const double best = testing::enumerated_optimum(s);
        const Network net = testing::network_of(s);
        RadiusMaster master(net, s.caches.candidates);
        const std::vector<double> core(static_cast<std::size_t>(n), double(p) / n);
        const RadiusMaster::Solution first = master.solve(core, [](double, int round) { return round >= 1; });
        EXPECT_LE(lagrangean_bound(net, first.lambda).value, best);
        const RadiusMaster::Solution last = master.solve(core, [](double, int) { return false; });
        const double verified = lagrangean_bound(net, last.lambda).value;
        EXPECT_LE(verified, best);
        EXPECT_GE(last.value, first.value - 1e-9 * (1 + best));
        EXPECT_NEAR(verified, last.value, 1e-6 * (1 + best));
        // Fixing a site open and another closed never lifts the LP past the
        // best solution that allows.
        Fixings fixed(static_cast<std::size_t>(n), -1);
        fixed[0] = 1;
        fixed[n - 1] = 0;
        master.set_fixed(fixed);
        const RadiusMaster::Solution fixed_lp = master.solve(core, [](double, int) { return false; });
        EXPECT_LE(lagrangean_bound(net, fixed_lp.lambda, fixed).value, testing::enumerated_optimum(s, fixed));
        // Cuts that leave out the sites closed for good reach the same LP.
        if (p < n - 1) {
            Fixings closed(static_cast<std::size_t>(n), -1);
            closed[n - 1] = closed[n / 2] = 0;
            master.set_fixed(closed);
            const double full = master.solve(core, [](double, int) { return false; }).value;
            RadiusMaster without(net, s.caches.candidates);
            without.close_for_good(closed);
            without.set_fixed(closed);
            const RadiusMaster::Solution short_rows = without.solve(core, [](double, int) { return false; });
            EXPECT_NEAR(short_rows.value, full, 1e-6 * (1 + best));
            EXPECT_NEAR(lagrangean_bound(net, short_rows.lambda, closed).value, full, 1e-6 * (1 + best));
        }
    }
}

// Rounds until no cut is violated.
bool to_the_end(double, int) { return false; }

// Fills s with a random instance, whole or tied by the trial's parity, and
// its candidate lists; returns its network.
Network random_network(State& s, int n, int p, int trial, std::mt19937& rng) {
    s = testing::random_state(n, p, trial % 2 ? testing::Distances::whole : testing::Distances::tied, rng);
    build_candidate_lists(s);
    return testing::network_of(s);
}

// A master restored from another's snapshot, as a thread does with a node
// whose parent it did not solve, holds the same LP: with the same fixings it
// is optimal at once, with no cut to add.
TEST(RadiusMaster, ARestoredMasterStartsAtItsSnapshotsOptimum) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 30; ++trial) {
        const int n = 6 + trial % 11;
        const int p = 1 + trial % 4;
        SCOPED_TRACE("trial=" + std::to_string(trial));
        State s;
        const Network net = random_network(s, n, p, trial, rng);
        Fixings parent(static_cast<std::size_t>(n), -1);
        parent[trial % n] = 0;
        RadiusMaster solved(net, s.caches.candidates);
        solved.set_fixed(parent);
        const double value = solved.solve({}, to_the_end).value;
        const auto snapshot = solved.snapshot();
        // Elsewhere in the tree the master's rows and basis change.
        Fixings elsewhere(static_cast<std::size_t>(n), -1);
        elsewhere[(trial + 1) % n] = 1;
        solved.set_fixed(elsewhere);
        solved.solve({}, to_the_end);
        RadiusMaster fresh(net, s.caches.candidates);
        for (RadiusMaster* master : {&solved, &fresh}) {
            master->restore(*snapshot);
            master->set_fixed(parent);
            const RadiusMaster::Solution again = master->solve({}, to_the_end);
            EXPECT_EQ(again.rounds, 1);
            EXPECT_NEAR(again.value, value, 1e-9 * (1 + value));
        }
    }
}

// A site's children, solved from the node's basis with the cuts as they
// stand: each child's value is that LP's, its multipliers bound the best
// solution its state allows, and the node's master is left as it was.
TEST(RadiusMaster, ChildrenOfASiteAreItsTwoLPsAndLeaveTheMasterAsItWas) {
    std::mt19937 rng(8);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 5 + trial % 12;
        const int p = 1 + trial % 4;
        SCOPED_TRACE("trial=" + std::to_string(trial));
        State s;
        const Network net = random_network(s, n, p, trial, rng);
        const auto one_round = [](double, int) { return true; };
        Fixings node(static_cast<std::size_t>(n), -1);
        node[(trial + 2) % n] = 0;
        RadiusMaster master(net, s.caches.candidates);
        master.set_fixed(node);
        const double value = master.solve({}, to_the_end).value;
        const int site = trial % n;
        if (site == (trial + 2) % n) continue;
        const auto snapshot = master.snapshot();
        const std::array<RadiusMaster::Solution, 2> children = master.children_of(site);
        for (const int state : {0, 1}) {
            Fixings child = node;
            child[site] = static_cast<signed char>(state);
            const double optimum = testing::enumerated_optimum(s, child);
            RadiusMaster alone(net, s.caches.candidates);
            alone.restore(*snapshot);
            alone.set_fixed(child);
            const RadiusMaster::Solution again = alone.solve({}, one_round);
            if (std::isinf(children[state].value)) {
                EXPECT_TRUE(std::isinf(optimum));
                continue;
            }
            EXPECT_NEAR(children[state].value, again.value, 1e-7 * (1 + std::fabs(value)));
            EXPECT_GE(children[state].value, value - 1e-7 * (1 + std::fabs(value)));
            EXPECT_LE(lagrangean_bound(net, children[state].lambda, child).value, optimum);
        }
        master.set_fixed(node);
        const RadiusMaster::Solution unchanged = master.solve({}, to_the_end);
        EXPECT_EQ(unchanged.rounds, 1);
        EXPECT_NEAR(unchanged.value, value, 1e-9 * (1 + std::fabs(value)));
    }
}

}  // namespace
}  // namespace pmedian
