// The OR-Library instances, where ../shared/orlib is at hand; skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "certify/certify.hpp"
#include "inputs/graph_and_matrix.hpp"
#include "run_program.hpp"

namespace pmedian::tools {
namespace {

// ORLIB_DIR comes from the build, and every test below skips itself when pmed1.txt is not found
// under it.
const std::string orlib_dir = ORLIB_DIR;

bool have_orlib() { return std::filesystem::exists(orlib_dir + "/pmed1.txt"); }

// Each of pmed1 to pmed5 must convert to a 100-node matrix with a zero diagonal, symmetric and
// positive off-diagonal entries, and the triangle inequality.
TEST(OrlibConversion, SmallGraphsGiveMetricMatrices) {
    if (!have_orlib()) GTEST_SKIP() << "no OR-Library files in " << orlib_dir;
    for (int k = 1; k <= 5; ++k) {
        const std::string name = orlib_dir + "/pmed" + std::to_string(k) + ".txt";
        std::FILE* file = std::fopen(name.c_str(), "r");
        ASSERT_NE(file, nullptr);
        const Instance g = read_orlib_instance(file, name);
        std::fclose(file);
        ASSERT_EQ(g.n, 100);
        for (int i = 0; i < g.n; ++i) {
            ASSERT_EQ(g.dist[i][i], 0);
            for (int j = 0; j < g.n; ++j) {
                ASSERT_EQ(g.dist[i][j], g.dist[j][i]);
                if (i != j) {
                    ASSERT_GT(g.dist[i][j], 0);
                }
                // This checks every intermediate node m, so the matrix must already be closed
                // under shortest paths; that is 10^6 comparisons per instance.
                for (int m = 0; m < g.n; ++m) ASSERT_LE(g.dist[i][j], g.dist[i][m] + g.dist[m][j]);
            }
        }
    }
}

TEST(OrlibConversion, FirstInstanceSolvesToItsOptimum) {
    if (!have_orlib()) GTEST_SKIP() << "no OR-Library files in " << orlib_dir;
    testing::TempDir dir;
    // The shell line converts pmed1 into facloc.dat in the temporary directory and then runs the
    // solver there; because of &&, the solver runs only if the conversion succeeds.
    const testing::RunResult run =
        testing::run_in(dir, std::string("'") + PMEDIAN_CONVERT_EXE + "' orlib '" + orlib_dir +
                                 "/pmed1.txt' -o facloc.dat && '" + PMEDIAN_EXE + "'");
    EXPECT_EQ(run.status, 1);
    // These searches match whole output lines, column padding of the cost included, so any change
    // to the output format fails them.
    EXPECT_NE(run.output.find("\nStatus: Solucao otima\n"), std::string::npos);
    EXPECT_NE(run.output.find("\nCusto da solucao =     5819.00\n"), std::string::npos);
}

// The search proves each of the first twenty instances (up to 400 nodes) at
// its published optimum; on these a proof had been lost to LP tolerances.
TEST(OrlibCertify, TheFirstTwentyAreProvenAtTheirPublishedOptima) {
    if (!have_orlib()) GTEST_SKIP() << "no OR-Library files in " << orlib_dir;
    std::map<std::string, double> optimum;
    std::ifstream known(orlib_dir + "/pmedopt.txt");
    // This reads whitespace-separated tokens: a token starting with "pmed" takes the next token as
    // its optimum, and other tokens are passed over.
    for (std::string name, value; known >> name;) {
        if (name.rfind("pmed", 0) == 0 && known >> value) optimum[name] = std::stod(value);
    }
    for (int k = 1; k <= 20; ++k) {
        const std::string name = "pmed" + std::to_string(k);
        SCOPED_TRACE(name);
        std::FILE* file = std::fopen((orlib_dir + "/" + name + ".txt").c_str(), "r");
        ASSERT_NE(file, nullptr);
        Instance instance = read_orlib_instance(file, name);
        std::fclose(file);
        settle_instance(instance);
        const CertifiedSolution result = certify(instance, {});
        EXPECT_TRUE(result.optimal);
        // Both equalities are exact, so the proof must close the gap to zero at the published
        // optimum; optimum.at throws if pmedopt.txt lacks the instance.
        EXPECT_EQ(result.cost, optimum.at(name));
        EXPECT_EQ(result.lower_bound, optimum.at(name));
    }
}

}  // namespace
}  // namespace pmedian::tools
