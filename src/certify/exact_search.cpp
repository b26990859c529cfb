#include "certify/exact_search.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "certify/radius_master.hpp"

namespace pmedian {

bool ProofRule::closes(double bound, double cost) const {
    if (whole_costs) return std::ceil(bound) >= cost;
    return cost - bound <= std::max(absolute, relative * std::fabs(cost));
}

double ProofRule::reported(double bound) const { return whole_costs ? std::ceil(bound) : bound; }

double ProofRule::improving(double cost) const {
    return whole_costs ? cost - 1 : cost - std::max(absolute, relative * std::fabs(cost));
}

double ProofRule::unbeaten(double cost) const { return whole_costs ? cost : improving(cost); }

namespace {

constexpr double none = std::numeric_limits<double>::infinity();

// Branching weighs this many of the most fractional sites, each by its two
// children's LPs until a child of each state has been solved for the site,
// then by the gains its children made.
constexpr int strong_candidates = 5;
constexpr int reliable_count = 1;

// Below the root, a round of cuts that closes less than this share of the
// gap left ends a node's rounds.
constexpr double stall_share = 0.2;

// The share of its value by which an LP must prove the incumbent for its
// rounds to end on that account.
constexpr double lp_margin = 1e-6;

// Once the open nodes hold this many bytes (their fixings and their
// parents' multipliers), the search goes depth first, where they stop
// growing.
constexpr std::size_t most_open_bytes = std::size_t(256) << 20;

// The tree is searched by this many threads at most, each with an LP
// master of its own, sharing the open nodes and the incumbent.
constexpr unsigned most_search_threads = 4;

// A node of the search: the fixings on top of the root's, and a bound
// already known for it.
struct Node {
    double bound;
    std::vector<std::pair<int, signed char>> fixings;
    // The parent's multipliers: with this node's fixings they may close it
    // without an LP of its own.
    std::shared_ptr<const std::vector<double>> lambda;
    // The parent's master, for a thread that did not solve the parent.
    std::shared_ptr<const RadiusMaster::Snapshot> master;
    // The parent's LP value and y of the site it branched on, the last of
    // the fixings; no y when the node is its parent again with more fixings.
    double parent_value = 0;
    double parent_y = -1;
    // The basis at which its LP was solved with its parent's cuts, when its
    // parent weighed the branch so: its first round starts there.
    std::shared_ptr<const std::vector<unsigned char>> basis = nullptr;
};

class Search {
public:
    Search(const Network& net, const CandidateLists& lists, const ProofRule& rule, Incumbent& incumbent,
           const ExactSearchStops& stops)
        : net_(net),
          lists_(lists),
          n_(net.n),
          p_(net.p),
          rule_(rule),
          incumbent_(incumbent),
          stops_(stops),
          root_fixed_(net.sites.empty() ? Fixings(std::size_t(net.n), -1) : net.sites) {}

    ExactSearchResult run(const std::vector<double>& multipliers) {
        RadiusMaster first(net_, lists_);
        if (!multipliers.empty()) first.add_cuts_at(multipliers);
        add_open({-none, {}, nullptr, nullptr});
        // The root alone: what it fixes holds for every node below, and the
        // sites it closes leave the cuts. Then every thread takes open
        // nodes; a helper's LP starts from cuts at the root LP's multipliers.
        work(first, true);
        first.close_for_good(root_fixed_);
        const std::shared_ptr<const std::vector<double>> start = open_.empty() ? nullptr : open_.back().lambda;
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, most_search_threads);
        std::vector<std::thread> helpers;
        for (unsigned k = 1; k < threads && !open_.empty(); ++k) {
            helpers.emplace_back([this, start] {
                RadiusMaster master(net_, lists_);
                master.close_for_good(root_fixed_);
                if (start) master.add_cuts_at(*start);
                work(master, false);
            });
        }
        work(first, false);
        for (std::thread& helper : helpers) helper.join();
        ExactSearchResult result;
        result.nodes = nodes_;
        result.lower_bound = lower_bound();
        result.exhausted = open_.empty();
        return result;
    }

private:
    struct Outcome {
        double bound = none;  // as visit returns it
        std::vector<Node> children;
    };

    // Takes nodes and solves them until the search ends: the incumbent
    // proven, the time out, or no node left open or being solved; with
    // only_one, after one node. A thread goes on with a child of the node
    // it solved, whose LP starts from its parent's basis; when a dive ends
    // it takes the open node of least bound, so that the bound reported
    // rises while the incumbent may still improve.
    void work(RadiusMaster& master, bool only_one) {
        std::optional<Node> next;  // counted among the nodes being solved
        std::multiset<double>::iterator solving;
        for (;;) {
            Node node;
            bool dives = false;  // the node is a child of the one this master last solved
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!next) changed_.wait(lock, [&] { return stopping_ || !open_.empty() || in_progress_.empty(); });
                if (!stopping_ && (rule_.closes(least_bound(), incumbent_.cost) || out_of_time())) stopping_ = true;
                if (stopping_ || (!next && open_.empty())) {
                    if (next) {
                        // Unsolved: its bound stays among the open ones.
                        in_progress_.erase(solving);
                        add_open(std::move(*next));
                    }
                    changed_.notify_all();
                    return;
                }
                dives = next.has_value();
                if (next) {
                    node = std::move(*next);
                    next.reset();
                } else {
                    node = take_least_open();
                    solving = in_progress_.insert(node.bound);
                }
                ++nodes_;
            }
            Outcome outcome = visit(node, master, dives);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (outcome.bound < none) settled_ = std::min(settled_, outcome.bound);
                in_progress_.erase(solving);
                if (!only_one && !outcome.children.empty()) {
                    next = std::move(outcome.children.back());
                    outcome.children.pop_back();
                    solving = in_progress_.insert(next->bound);
                }
                for (Node& child : outcome.children) add_open(std::move(child));
                if (stops_.progress) stops_.progress(nodes_, lower_bound(), incumbent_.cost);
            }
            changed_.notify_all();
            if (only_one) return;
        }
    }

    // Removes and returns the open node of least bound, of equals the one
    // opened last; the one opened last alone once the open nodes hold more
    // than most_open_bytes, so that they stop growing. With the lock held.
    Node take_least_open() {
        std::size_t least = open_.size() - 1;
        for (std::size_t k = least; k-- > 0 && open_bytes_ <= most_open_bytes;) {
            if (open_[k].bound < open_[least].bound) least = k;
        }
        Node node = std::move(open_[least]);
        open_.erase(open_.begin() + std::ptrdiff_t(least));
        open_bytes_ -= bytes_of(node);
        return node;
    }

    // With the lock held.
    void add_open(Node&& node) {
        open_bytes_ += bytes_of(node);
        open_.push_back(std::move(node));
    }

    // What an open node holds, its parent's multipliers shared by two.
    std::size_t bytes_of(const Node& node) const {
        return sizeof(Node) + node.fixings.capacity() * sizeof(node.fixings[0]) +
               (node.lambda ? node.lambda->size() * sizeof(double) / 2 : 0) +
               (node.master ? node.master->bytes() / 2 : 0);
    }

    // The least bound over the nodes settled, open and being solved, never
    // above the incumbent's cost. With the lock held.
    double lower_bound() const { return std::min(least_bound(), incumbent_.cost); }

    double least_bound() const {
        double bound = settled_;
        for (const Node& node : open_) bound = std::min(bound, node.bound);
        if (!in_progress_.empty()) bound = std::min(bound, *in_progress_.begin());
        return bound;
    }

    double incumbent_cost() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return incumbent_.cost;
    }

    // Solves a node: the verified bound with which it was closed, or +inf
    // when it was branched on (its children carry it on) or allows no
    // solution.
    Outcome visit(const Node& node, RadiusMaster& master, bool dives) {
        Fixings fixed = root_fixed_;
        for (const auto& [site, state] : node.fixings) fixed[site] = state;
        int open = 0;
        int free = 0;
        for (int j = 0; j < n_; ++j) {
            open += fixed[j] == 1;
            free += fixed[j] == -1;
        }
        if (open > p_ || open + free < p_) return {};
        if (node.lambda) {
            const double inherited = lagrangean_bound(net_, *node.lambda, fixed, &lists_).value;
            if (rule_.closes(std::max(node.bound, inherited), incumbent_cost())) {
                return {std::max(node.bound, inherited), {}};
            }
        }

        if (!dives && node.master) master.restore(*node.master);
        if (node.basis) master.start_from(*node.basis);
        const bool root = node.fixings.empty();
        std::vector<std::pair<int, signed char>> fixings = node.fixings;
        double bound = node.bound;
        RadiusMaster::Solution lp;
        Branching branching;
        // Solved again while the children's LPs fix every site they weigh.
        for (bool first = true;; first = false) {
            lp = solve_master(master, fixed, root);
            if (first && node.parent_y >= 0 && !out_of_time()) {
                const auto [site, state] = node.fixings.back();
                learn(site, state, lp.value - node.parent_value, state == 1 ? 1 - node.parent_y : node.parent_y);
            }
            const LagrangeanBound verified = lagrangean_bound(net_, lp.lambda, fixed, &lists_);
            bound = std::max(bound, verified.value);
            if (!out_of_time()) improve_from(lp.y, fixed);
            const double cost = incumbent_cost();
            if (rule_.closes(bound, cost)) return {bound, {}};

            // Sites that no solution better than the incumbent can open, or
            // close, given this node's fixings.
            settle(fix_by_reduced_costs(verified, cost, fixed, fixings));
            if (!fix_by_pairs(lp.lambda, verified.value, cost, fixed, fixings)) return {rule_.unbeaten(cost), {}};
            const std::size_t fixings_before = fixings.size();
            branching = choose_branching(master, lp, cost, fixed, fixings);
            if (branching.closed) return {std::max(bound, branching.bound), {}};
            if (branching.site >= 0 || fixings.size() == fixings_before) break;
        }
        if (root) {
            // Before any other thread starts.
            for (const auto& [site, state] : fixings) root_fixed_[site] = state;
            fixings.clear();
        }
        if (branching.site < 0) {
            // Every site is fixed: the node holds one solution, whose cost
            // bounds it exactly where its LP may fall short by tolerances.
            std::vector<int> medians;
            for (int j = 0; j < n_; ++j) {
                if (fixed[j] == 1) medians.push_back(j);
            }
            return {std::max(bound, solution_bound(net_, medians)), {}};
        }
        const auto lambda = std::make_shared<const std::vector<double>>(lp.lambda);
        const auto parent = master.snapshot();
        Outcome outcome;
        for (const int state : {1, 0}) {
            Node child{std::max(bound, branching.child_bound[state]),
                       fixings,
                       lambda,
                       parent,
                       lp.value,
                       lp.y[branching.site],
                       branching.child_basis[state]};
            child.fixings.push_back({branching.site, static_cast<signed char>(state)});
            outcome.children.push_back(std::move(child));
        }
        return outcome;
    }

    // The master's LP with the fixings. Below the root, rounds stop once
    // they no longer close much of the gap: branching then costs less than
    // more rounds. There the master starts near its parent's optimum, and
    // cuts at its own point close the gap in fewer rounds than cuts toward
    // the incumbent, whose slow first rounds would end the node early.
    // Anywhere, they stop once the LP proves the incumbent with a margin
    // for the verified bound, which may fall short of the LP's value by its
    // tolerances: more rounds would only lift it further. The gap the stall
    // rule weighs is at least that margin, so that rounds that no longer
    // lift an LP already past the incumbent's cost end too.
    RadiusMaster::Solution solve_master(RadiusMaster& master, const Fixings& fixed, bool root) {
        master.set_fixed(fixed);
        limit_lp_time(master);
        double last_value = -none;
        return master.solve(root ? core() : std::vector<double>{}, [&](double value, int round) {
            const double cost = incumbent_cost();
            const double margin = lp_margin * (1 + std::fabs(value));
            const bool stalled =
                !root && round >= 2 && value - last_value < stall_share * std::max(cost - value, margin);
            last_value = value;
            return stalled || rule_.closes(value - margin, cost) || out_of_time() || stopping_;
        });
    }

    bool out_of_time() const { return stops_.out_of_time && stops_.out_of_time(); }

    // An LP never runs past the deadline: stopped there, its duals still
    // give a verified bound.
    void limit_lp_time(RadiusMaster& master) const {
        const std::optional<double> left = stops_.seconds_left ? stops_.seconds_left() : std::nullopt;
        master.limit_seconds(left ? std::max(0.0, *left) : -1.0);
    }

    // The incumbent's sites, with a little of every site that may open: a
    // point inside the hull of solutions near the best known one.
    std::vector<double> core() const {
        int open = 0;
        int free = 0;
        for (int j = 0; j < n_; ++j) {
            open += root_fixed_[j] == 1;
            free += root_fixed_[j] == -1;
        }
        const double spread = free > 0 ? double(p_ - open) / free : 0.0;
        std::vector<int> medians;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            medians = incumbent_.medians;
        }
        const double own = medians.empty() ? 0.0 : 0.9;
        std::vector<double> point(std::size_t(n_), 0.0);
        for (int j = 0; j < n_; ++j) {
            point[j] = root_fixed_[j] == 1 ? 1.0 : root_fixed_[j] == 0 ? 0.0 : (1 - own) * spread;
        }
        for (const int m : medians) {
            if (root_fixed_[m] == -1) point[m] += own;
        }
        return point;
    }

    // The swap search from the p sites the LP opens most (the fixed open
    // ones first).
    void improve_from(const std::vector<double>& y, const Fixings& fixed) {
        std::vector<int> order(static_cast<std::size_t>(n_));
        for (int j = 0; j < n_; ++j) order[j] = j;
        const auto weight = [&](int j) { return fixed[j] == 1 ? 2.0 : fixed[j] == 0 ? -1.0 : y[j]; };
        std::partial_sort(order.begin(), order.begin() + p_, order.end(),
                          [&](int a, int b) { return weight(a) > weight(b); });
        std::vector<int> medians(order.begin(), order.begin() + p_);
        std::sort(medians.begin(), medians.end());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (std::binary_search(tried_.begin(), tried_.end(), medians)) return;
            tried_.insert(std::upper_bound(tried_.begin(), tried_.end(), medians), medians);
        }
        const double cost = stops_.improve(medians);
        std::sort(medians.begin(), medians.end());
        std::lock_guard<std::mutex> lock(mutex_);
        if (incumbent_.medians.empty() || cost < incumbent_.cost) {
            incumbent_.medians = medians;
            incumbent_.cost = cost;
        }
    }

    // Client-site pairs that no solution better than the incumbent can use:
    // a solution of cost C allowed here serves client i within
    // lambda_i + C - bound (its cost is at least the bound plus what serving
    // i beyond lambda_i adds). A client left a single free site within reach
    // fixes it open; one left none means no better solution lies here, and
    // false. Only clients whose lists hold every site within reach count.
    bool fix_by_pairs(const std::vector<double>& lambda, double bound, double cost, Fixings& fixed,
                      std::vector<std::pair<int, signed char>>& fixings) const {
        const double better = rule_.improving(cost);
        for (int i = 0; i < n_; ++i) {
            const double w = net_.weight_of(i);
            if (w == 0) continue;
            const double margin = 1e-9 * (std::fabs(lambda[i]) + std::fabs(better) + std::fabs(bound) + 1);
            const double reach = (lambda[i] + (better - bound) + margin) / w;
            if (lists_.falls_short(i, reach, n_)) continue;
            const CandidateLists::Entry* list = lists_.row(i);
            int free_sites = 0;
            int only = -1;
            bool served = false;
            for (int k = 0; k < lists_.width && double(list[k].dist) <= reach; ++k) {
                const int j = list[k].node;
                if (fixed[j] == 1) {
                    served = true;
                    break;
                }
                if (fixed[j] == -1) {
                    ++free_sites;
                    only = j;
                }
            }
            if (served || free_sites > 1) continue;
            if (free_sites == 0) return false;
            fixed[only] = 1;
            fixings.push_back({only, 1});
        }
        return true;
    }

    // Fixes each free site whose opening (closing) alone lifts the bound to
    // where it proves the incumbent.
    // Returns the least bound of the parts so cut off (+inf when none), which
    // the bound reported must not pass.
    double fix_by_reduced_costs(const LagrangeanBound& verified, double cost, Fixings& fixed,
                                std::vector<std::pair<int, signed char>>& fixings) const {
        // The reduced costs enter once more with their rounding.
        const double slack = 4 * verified.rounding;
        double cut_off = none;
        for (int j = 0; j < n_; ++j) {
            if (fixed[j] != -1) continue;
            const double reduced = verified.reduced[j];
            if (!verified.opened[j] && verified.last_opened > -none) {
                const double if_open = verified.value + reduced - verified.last_opened - slack;
                if (rule_.closes(if_open, cost) && if_open > verified.value) {
                    fixed[j] = 0;
                    fixings.push_back({j, 0});
                    cut_off = std::min(cut_off, if_open);
                }
            } else if (verified.opened[j] && verified.next_free < none) {
                const double if_closed = verified.value - reduced + verified.next_free - slack;
                if (rule_.closes(if_closed, cost) && if_closed > verified.value) {
                    fixed[j] = 1;
                    fixings.push_back({j, 1});
                    cut_off = std::min(cut_off, if_closed);
                }
            }
        }
        return cut_off;
    }

    struct Branching {
        // None when every site is fixed, or the children's LPs fixed every
        // site they weighed.
        int site = -1;
        // Per state (closed, open), when its LP was solved: its verified
        // bound and the basis it was solved at.
        double child_bound[2] = {-none, -none};
        std::shared_ptr<const std::vector<unsigned char>> child_basis[2];
        // Neither state holds a better solution: the node is closed with bound.
        bool closed = false;
        double bound = none;
    };

    // The free site to branch on, of the most fractional ones: the one whose
    // two children's LPs rise most together. Each child's LP is solved from
    // the node's basis, with the cuts as they stand, unless the site's gains
    // are known from children solved before. A child whose verified bound
    // leaves no better solution fixes the site the other way, in fixed and
    // fixings; two such children close the node.
    Branching choose_branching(RadiusMaster& master, const RadiusMaster::Solution& lp, double cost, Fixings& fixed,
                               std::vector<std::pair<int, signed char>>& fixings) {
        std::vector<int> candidates;
        for (int j = 0; j < n_; ++j) {
            if (fixed[j] == -1) candidates.push_back(j);
        }
        Branching best;
        if (candidates.empty()) return best;
        const auto distance = [&](int j) { return std::fabs(lp.y[j] - 0.5); };
        const std::size_t tried = std::min(candidates.size(), std::size_t(strong_candidates));
        std::partial_sort(candidates.begin(), candidates.begin() + tried, candidates.end(),
                          [&](int a, int b) { return distance(a) < distance(b); });
        candidates.resize(tried);
        best.site = candidates[0];
        // Past the deadline the children's LPs would only delay the answer.
        if (tried == 1 || distance(candidates[0]) > 0.5 - 1e-6 || out_of_time()) return best;
        limit_lp_time(master);
        const double least = 1e-9 * (1 + std::fabs(lp.value));
        double best_score = -1;
        for (const int j : candidates) {
            const double change[2] = {lp.y[j], 1 - lp.y[j]};
            double gain[2];
            double child_bound[2] = {-none, -none};
            std::shared_ptr<const std::vector<unsigned char>> child_basis[2];
            if (!known_gains(j, change, gain)) {
                if (out_of_time()) continue;
                std::array<RadiusMaster::Solution, 2> children = master.children_of(j);
                bool closes[2];
                for (const int state : {0, 1}) {
                    Fixings child = fixed;
                    child[j] = static_cast<signed char>(state);
                    // An infeasible LP means fixings that allow no solution,
                    // which the relaxation tells at any multipliers.
                    const std::vector<double>& lambda =
                        children[state].lambda.empty() ? lp.lambda : children[state].lambda;
                    child_bound[state] = lagrangean_bound(net_, lambda, child, &lists_).value;
                    closes[state] = rule_.closes(child_bound[state], cost);
                    gain[state] = std::min(children[state].value - lp.value, 1e300);
                    if (!children[state].basis.empty()) {
                        child_basis[state] =
                            std::make_shared<const std::vector<unsigned char>>(std::move(children[state].basis));
                    }
                    if (!out_of_time()) learn(j, state, gain[state], change[state]);
                }
                if (closes[0] && closes[1]) {
                    best.closed = true;
                    best.bound = std::min(child_bound[0], child_bound[1]);
                    return best;
                }
                if (closes[0] || closes[1]) {
                    const int state = closes[0] ? 1 : 0;
                    settle(child_bound[1 - state]);
                    fixed[j] = static_cast<signed char>(state);
                    fixings.push_back({j, static_cast<signed char>(state)});
                    master.set_fixed(fixed);
                    if (best.site == j) best.site = -1;
                    continue;
                }
            }
            const double score = std::max(gain[0], least) * std::max(gain[1], least);
            if (score > best_score) {
                best_score = score;
                best.site = j;
                best.child_bound[0] = child_bound[0];
                best.child_bound[1] = child_bound[1];
                for (const int state : {0, 1}) best.child_basis[state] = std::move(child_basis[state]);
            }
        }
        return best;
    }

    // Whether site j's children of both states have been solved often
    // enough; if so, gain holds what they gained on average, scaled to
    // these changes of y_j.
    bool known_gains(int j, const double change[2], double gain[2]) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const int state : {0, 1}) {
            if (gain_count_[state][j] < reliable_count) return false;
            gain[state] = gain_sum_[state][j] / gain_count_[state][j] * change[state];
        }
        return true;
    }

    // Records what a child's LP gained over its parent's, per unit of the
    // change its state made to y of the site.
    void learn(int j, int state, double gain, double change) {
        if (change < 1e-6 || !std::isfinite(gain)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        gain_sum_[state][j] += std::max(0.0, gain) / change;
        ++gain_count_[state][j];
    }

    // A part of the tree closed by its bound without a node of its own.
    void settle(double bound) {
        std::lock_guard<std::mutex> lock(mutex_);
        settled_ = std::min(settled_, bound);
    }

    const Network& net_;
    const CandidateLists& lists_;
    int n_;
    int p_;
    const ProofRule& rule_;
    Incumbent& incumbent_;
    const ExactSearchStops& stops_;
    Fixings root_fixed_;  // written by the root alone
    // The rest is shared by the threads, under the mutex: the incumbent,
    // and the open nodes, in the order they were opened.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Node> open_;
    std::size_t open_bytes_ = 0;         // held by the open nodes
    std::multiset<double> in_progress_;  // the bounds of the nodes being solved
    double settled_ = none;              // the least bound of the nodes closed so far
    long nodes_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<std::vector<int>> tried_;  // swap search starts, sorted
    // Per state of a site branched on (closed, open) and per site: the sum
    // of its children's gains per unit of change, and their count.
    std::vector<double> gain_sum_[2] = {std::vector<double>(std::size_t(n_)), std::vector<double>(std::size_t(n_))};
    std::vector<int> gain_count_[2] = {std::vector<int>(std::size_t(n_)), std::vector<int>(std::size_t(n_))};
};

}  // namespace

ExactSearchResult exact_search(const Network& net, const CandidateLists& lists, const ProofRule& rule,
                               Incumbent& incumbent, const std::vector<double>& multipliers,
                               const ExactSearchStops& stops) {
    Search search(net, lists, rule, incumbent, stops);
    return search.run(multipliers);
}

}  // namespace pmedian
