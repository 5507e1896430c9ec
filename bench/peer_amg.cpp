// SPDX-License-Identifier: GPL-3.0-or-later
// The algebraic-multigrid peer of the masked integration: the same least
// squares over the pairs of neighbours that both lie in the domain, the first
// pixel in row order of each connected part held at 0, assembled through
// hypre's IJ interface and solved by its conjugate gradients with a
// BoomerAMG V-cycle as the preconditioner, on one process. Each case is first
// checked against the program's heights (within 1e-9 of their range), then
// timed: assembly, setup and solve together, as the program's Integrate
// makes its hierarchy and solves, the best of its runs.
//   velinora_peer_amg RUNS
// prints per case "mask/SHAPESIDE BEST_MS SETUP_MS SOLVE_MS ITERATIONS".
#include "heights/integrate.h"
#include "slopes.h"
#include "surface/surface.h"

#include <HYPRE.h>
#include <HYPRE_krylov.h>
#include <HYPRE_parcsr_ls.h>
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace recovery;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Timed {
    std::vector<double> z; // heights, the lowest of the domain 0
    double setupMs = 0, solveMs = 0;
    int iterations = 0;
};

// The peer's heights of f, every slope resolved.
Timed solveByAmg(const GradientField &f)
{
    const Clock::time_point start = Clock::now();
    const std::size_t n = f.size(), w = std::size_t(f.columns);
    const auto linked = [&](std::size_t a, std::size_t c) { return f.inside[a] && f.inside[c]; };

    // Connected parts, each held at its first pixel in row order.
    std::vector<int> part(n, -1), unknown(n, -1);
    int parts = 0, count = 0;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (!f.inside[start] || part[start] >= 0)
            continue;
        part[start] = parts;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t a = stack.back();
            stack.pop_back();
            const auto visit = [&](std::size_t b) {
                if (part[b] < 0 && linked(a, b)) {
                    part[b] = parts;
                    stack.push_back(b);
                }
            };
            if (a % w + 1 < w)
                visit(a + 1);
            if (a % w > 0)
                visit(a - 1);
            if (a + w < n)
                visit(a + w);
            if (a >= w)
                visit(a - w);
        }
        ++parts;
    }
    std::vector<char> held(std::size_t(parts), 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (part[i] < 0)
            continue;
        if (held[std::size_t(part[i])])
            unknown[i] = count++;
        else
            held[std::size_t(part[i])] = 1;
    }

    // Row i: the degree at the pixel, −1 to each linked unknown neighbour;
    // the right-hand side the steps into the pixel less those out of it.
    HYPRE_IJMatrix matrix;
    HYPRE_IJVector rhs, solution;
    HYPRE_IJMatrixCreate(MPI_COMM_WORLD, 0, count - 1, 0, count - 1, &matrix);
    HYPRE_IJMatrixSetObjectType(matrix, HYPRE_PARCSR);
    std::vector<HYPRE_Int> sizes(std::size_t(std::max(count, 1)), 5);
    HYPRE_IJMatrixSetRowSizes(matrix, sizes.data());
    HYPRE_IJMatrixInitialize(matrix);
    std::vector<double> b(std::size_t(std::max(count, 1)), 0.0), zero(b.size(), 0.0);
    std::vector<HYPRE_Int> rows(b.size());
    const double half = 0.5 * f.pitch;
    for (std::size_t a = 0; a < n; ++a) {
        if (unknown[a] < 0)
            continue;
        const int c = int(a % w), r = int(a / w);
        HYPRE_Int columns[5];
        double values[5];
        HYPRE_Int entries = 1;
        double degree = 0, sum = 0;
        const auto neighbour = [&](std::size_t j, double step) {
            if (!linked(a, j))
                return;
            degree += 1;
            sum += step;
            if (unknown[j] >= 0) {
                columns[entries] = unknown[j];
                values[entries++] = -1.0;
            }
        };
        if (r > 0)
            neighbour(a - w, NeighbourStep(half, f.dzdy[a - w], f.dzdy[a]));
        if (c > 0)
            neighbour(a - 1, NeighbourStep(half, f.dzdx[a - 1], f.dzdx[a]));
        if (c + 1 < f.columns)
            neighbour(a + 1, -NeighbourStep(half, f.dzdx[a], f.dzdx[a + 1]));
        if (r + 1 < f.rows)
            neighbour(a + w, -NeighbourStep(half, f.dzdy[a], f.dzdy[a + w]));
        HYPRE_Int row = unknown[a];
        columns[0] = row;
        values[0] = degree;
        HYPRE_IJMatrixSetValues(matrix, 1, &entries, &row, columns, values);
        b[std::size_t(row)] = sum;
        rows[std::size_t(row)] = row;
    }
    HYPRE_IJMatrixAssemble(matrix);
    HYPRE_ParCSRMatrix parcsr;
    HYPRE_IJMatrixGetObject(matrix, reinterpret_cast<void **>(&parcsr));
    const auto vector = [&](HYPRE_IJVector &v, const std::vector<double> &values) {
        HYPRE_IJVectorCreate(MPI_COMM_WORLD, 0, count - 1, &v);
        HYPRE_IJVectorSetObjectType(v, HYPRE_PARCSR);
        HYPRE_IJVectorInitialize(v);
        HYPRE_IJVectorSetValues(v, count, rows.data(), values.data());
        HYPRE_IJVectorAssemble(v);
    };
    vector(rhs, b);
    vector(solution, zero);
    HYPRE_ParVector parB, parX;
    HYPRE_IJVectorGetObject(rhs, reinterpret_cast<void **>(&parB));
    HYPRE_IJVectorGetObject(solution, reinterpret_cast<void **>(&parX));

    // The program's stopping rule: the residual's 2-norm 1e-10 of the
    // right-hand side's. BoomerAMG's defaults, one V-cycle per iteration.
    HYPRE_Solver pcg, amg;
    HYPRE_ParCSRPCGCreate(MPI_COMM_WORLD, &pcg);
    HYPRE_PCGSetTol(pcg, 1e-10);
    HYPRE_PCGSetTwoNorm(pcg, 1);
    HYPRE_PCGSetMaxIter(pcg, 500);
    HYPRE_BoomerAMGCreate(&amg);
    HYPRE_BoomerAMGSetTol(amg, 0.0);
    HYPRE_BoomerAMGSetMaxIter(amg, 1);
    HYPRE_BoomerAMGSetPrintLevel(amg, 0);
    HYPRE_PCGSetPrecond(pcg, reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSolve),
                        reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSetup), amg);
    HYPRE_ParCSRPCGSetup(pcg, parcsr, parB, parX);
    Timed out;
    out.setupMs = msSince(start);
    const Clock::time_point solving = Clock::now();
    HYPRE_ParCSRPCGSolve(pcg, parcsr, parB, parX);
    HYPRE_Int iterations = 0;
    HYPRE_PCGGetNumIterations(pcg, &iterations);
    out.iterations = int(iterations);
    std::vector<double> x(b.size(), 0.0);
    HYPRE_IJVectorGetValues(solution, count, rows.data(), x.data());
    out.solveMs = msSince(solving);

    out.z.assign(n, 0.0);
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (f.inside[i])
            lowest = std::min(lowest, out.z[i] = unknown[i] >= 0 ? x[std::size_t(unknown[i])] : 0.0);
    }
    for (std::size_t i = 0; i < n; ++i)
        out.z[i] = f.inside[i] ? out.z[i] - lowest : 0.0;

    HYPRE_BoomerAMGDestroy(amg);
    HYPRE_ParCSRPCGDestroy(pcg);
    HYPRE_IJVectorDestroy(rhs);
    HYPRE_IJVectorDestroy(solution);
    HYPRE_IJMatrixDestroy(matrix);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    MPI_Init(&argc, &argv);
    HYPRE_Init();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int failed = 0;
    for (const surface::Shape shape : {surface::Shape::Vase, surface::Shape::Hills}) {
        for (const int side : {256, 512, 1024, 2048}) {
            const std::string name = std::string("mask/") + surface::EntryOf(shape).name + std::to_string(side);
            const GradientField field = slopes::slopesOf(shape, side);
            const Timed first = solveByAmg(field);
            const HeightMap program = Integrate(field, Integration::Mask).heights;
            const HeightError difference = Compare(program.z, first.z, field.inside);
            // Compare takes the mean difference away; the peer's lowest is at 0 as the program's.
            double largest = 0;
            for (std::size_t i = 0; i < program.z.size(); ++i)
                largest = std::max(largest, std::fabs(program.z[i] - first.z[i]));
            if (!(largest <= 1e-9 * difference.range)) {
                std::fprintf(stderr, "%s: the peer's heights differ from the program's by %g of their range %g\n",
                             name.c_str(), largest / difference.range, difference.range);
                ++failed;
                continue;
            }
            double best = std::numeric_limits<double>::infinity(), setup = 0, solve = 0;
            for (int run = 0; run < runs; ++run) {
                const Timed t = solveByAmg(field);
                if (t.setupMs + t.solveMs < best) {
                    best = t.setupMs + t.solveMs;
                    setup = t.setupMs;
                    solve = t.solveMs;
                }
            }
            std::printf("%s %.3f %.3f %.3f %d\n", name.c_str(), best, setup, solve, first.iterations);
            std::fflush(stdout);
        }
    }
    HYPRE_Finalize();
    MPI_Finalize();
    return failed == 0 ? 0 : 1;
}
