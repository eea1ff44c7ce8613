// The engine matrix against glm for the operations the engine does most
// (product, inverse, point transform), and the sphere-triangle contact test.
// Each call works on one of a few hundred prepared inputs so that nothing is
// folded away. After the runs the engine/glm time ratios are printed.

#include <benchmark/benchmark.h>

#include "RateReporter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

namespace {

constexpr int kCount = 256;

struct Inputs {
    std::vector<MATH_tdst_Matrix> engine;
    std::vector<glm::mat4> glm;
    std::vector<MATH_tdst_Vector> points;
    std::vector<glm::vec4> glmPoints;
    std::vector<glm::vec3> glmPoints3;

    Inputs() {
        MATH_InitModule();
        for (int i = 0; i < kCount; ++i) {
            // Rotation about a varying axis plus a translation: the usual
            // placement of an object.
            MATH_tdst_Vector axis{std::sin(i * 0.7f), std::cos(i * 1.3f), 0.5f};
            MATH_NormalizeVector(&axis, &axis);
            MATH_tdst_Matrix M;
            M.ul_Type = 0;
            MATH_MakeRotationMatrixAxisAngle(&M, &axis, 0.01f * i, nullptr, 1);
            M.T = {float(i), -0.5f * i, 3.0f};
            M.w = 1.0f;
            M.ul_Type |= MATH_Ci_TypeTranslation;
            engine.push_back(M);

            // The same map for glm, column vectors: column j holds row j.
            glm::mat4 G(1.0f);
            const float r[3][3] = {{M.Ix, M.Iy, M.Iz}, {M.Jx, M.Jy, M.Jz}, {M.Kx, M.Ky, M.Kz}};
            for (int row = 0; row < 3; ++row)
                for (int k = 0; k < 3; ++k) G[row][k] = r[row][k];
            G[3] = glm::vec4(M.T.x, M.T.y, M.T.z, 1.0f);
            glm.push_back(G);

            points.push_back({float(i % 7), float(i % 5) - 2.0f, 0.25f * i});
            glmPoints.push_back(glm::vec4(points.back().x, points.back().y, points.back().z, 1));
            glmPoints3.push_back(glm::vec3(points.back().x, points.back().y, points.back().z));
        }
    }
};

const Inputs& In() {
    static const Inputs s_In;
    return s_In;
}

void BM_EngineMulMatrix(benchmark::State& state) {
    const auto& in = In().engine;
    MATH_tdst_Matrix R;
    int i = 0;
    for (auto _ : state) {
        MATH_MulMatrixMatrix(&R, &in[i], &in[(i + 1) & (kCount - 1)]);
        benchmark::DoNotOptimize(R);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_EngineMulMatrix);

void BM_GlmMulMatrix(benchmark::State& state) {
    const auto& in = In().glm;
    int i = 0;
    for (auto _ : state) {
        // Engine A then B is glm B * A.
        glm::mat4 R = in[(i + 1) & (kCount - 1)] * in[i];
        benchmark::DoNotOptimize(R);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_GlmMulMatrix);

void BM_EngineInvertMatrix(benchmark::State& state) {
    const auto& in = In().engine;
    MATH_tdst_Matrix R;
    int i = 0;
    for (auto _ : state) {
        MATH_InvertMatrix(&R, &in[i]);
        benchmark::DoNotOptimize(R);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_EngineInvertMatrix);

void BM_GlmInverse(benchmark::State& state) {
    const auto& in = In().glm;
    int i = 0;
    for (auto _ : state) {
        glm::mat4 R = glm::inverse(in[i]);
        benchmark::DoNotOptimize(R);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_GlmInverse);

void BM_GlmAffineInverse(benchmark::State& state) {
    const auto& in = In().glm;
    int i = 0;
    for (auto _ : state) {
        glm::mat4 R = glm::affineInverse(in[i]);
        benchmark::DoNotOptimize(R);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_GlmAffineInverse);

// Each point through its own matrix, in turn.
void TransformVertexLoop(benchmark::State& state, const std::vector<MATH_tdst_Matrix>& m) {
    const auto& p = In().points;
    MATH_tdst_Vector out;
    int i = 0;
    for (auto _ : state) {
        MATH_TransformVertex(&out, &m[i], &p[i]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (kCount - 1);
    }
}

void BM_EngineTransformVertex(benchmark::State& state) { TransformVertexLoop(state, In().engine); }
BENCHMARK(BM_EngineTransformVertex);

// The engine's two other paths on the same points: a matrix that only
// translates (the 3x3 part skipped), and a rotation with a scale factor per row.
void EngineTransformVertexOfType(benchmark::State& state, uint32_t ul_Type) {
    std::vector<MATH_tdst_Matrix> m = In().engine;
    for (MATH_tdst_Matrix& M : m) {
        M.ul_Type = ul_Type;
        M.Sx = 1.5f, M.Sy = 0.5f, M.Sz = 2.0f;
    }
    TransformVertexLoop(state, m);
}
void BM_EngineTransformVertexTranslation(benchmark::State& state) {
    EngineTransformVertexOfType(state, MATH_Ci_TypeTranslation);
}
BENCHMARK(BM_EngineTransformVertexTranslation);
void BM_EngineTransformVertexScaled(benchmark::State& state) {
    EngineTransformVertexOfType(state, MATH_Ci_TypeTranslation | MATH_Ci_TypeRotation | MATH_Ci_TypeScale);
}
BENCHMARK(BM_EngineTransformVertexScaled);

// glm's own shape: a 16-byte point in and out (one load, one store, w carried
// along), 64-byte matrices and no type word to test. The engine reads and
// writes 12 bytes and tests the type word, so this line is the lower bound,
// not the like-for-like comparison (that is the vec3 line below).
void BM_GlmTransformPoint(benchmark::State& state) {
    const auto& m = In().glm;
    const auto& p = In().glmPoints;
    int i = 0;
    for (auto _ : state) {
        glm::vec4 out = m[i] * p[i];
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_GlmTransformPoint);

// The same map with the engine's interface: a point of three floats in, three
// floats out, the fourth coordinate 1.
void BM_GlmTransformPoint3(benchmark::State& state) {
    const auto& m = In().glm;
    const auto& p = In().glmPoints3;
    int i = 0;
    for (auto _ : state) {
        glm::vec3 out = glm::vec3(m[i] * glm::vec4(p[i], 1.0f));
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_GlmTransformPoint3);

void BM_SphereTriangleContact(benchmark::State& state) {
    // A mix of face, edge, corner and missing spheres over one triangle.
    const MATH_tdst_Vector V0{0, 0, 0}, V1{2, 0, 0}, V2{0, 2, 0}, N{0, 0, 1};
    std::vector<MATH_tdst_Vector> centres;
    for (int i = 0; i < kCount; ++i) {
        centres.push_back({-1.0f + 0.017f * i, 2.5f - 0.013f * i, 0.6f - 0.003f * i});
    }
    MATH_tdst_Vector contact;
    uint32_t flag = 0;
    int i = 0;
    for (auto _ : state) {
        const int hit = INT_SphereTriangleContact(&centres[i], 0.7f, &V0, &V1, &V2, &N, &contact,
                                                  &flag);
        benchmark::DoNotOptimize(hit);
        benchmark::DoNotOptimize(contact);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_SphereTriangleContact);

// Console output as usual, keeping each benchmark's time per call.
void PrintRatio(const RatioReporter& r, const char* what, const char* engine, const char* glm) {
    const double e = r.Time(engine), g = r.Time(glm);
    if (e > 0 && g > 0) std::printf("%-34s engine/glm = %.2f\n", what, e / g);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTime per call, engine over glm (below 1: the engine is faster):\n");
    PrintRatio(reporter, "matrix product", "BM_EngineMulMatrix", "BM_GlmMulMatrix");
    PrintRatio(reporter, "inverse (glm general inverse)", "BM_EngineInvertMatrix", "BM_GlmInverse");
    PrintRatio(reporter, "inverse (glm affine inverse)", "BM_EngineInvertMatrix",
               "BM_GlmAffineInverse");
    PrintRatio(reporter, "point transform (glm vec4 to vec4)", "BM_EngineTransformVertex", "BM_GlmTransformPoint");
    PrintRatio(reporter, "point transform (glm vec3 to vec3)", "BM_EngineTransformVertex",
               "BM_GlmTransformPoint3");
    const double contact = reporter.Time("BM_SphereTriangleContact");
    if (contact > 0) std::printf("%-34s %.1f ns per call\n", "sphere-triangle contact", contact);
    benchmark::Shutdown();
    return 0;
}
