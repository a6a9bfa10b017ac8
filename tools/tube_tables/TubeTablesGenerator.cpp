// Generates engine/dsp/TubeTables.cpp: the grid saturation table and the plate voltage table of
// the tube stage.
//
// Both tables come from a physical model and are then pinned to a set of measured anchor
// rows: the model's residual at the anchors is interpolated with a monotone cubic
// (Fritsch-Carlson) and added, so every anchor is met exactly (as float) and the curve
// between anchors keeps the model's shape. The generator refuses to write a table that is
// not strictly monotonic.
//
// Grid saturation (400 entries, rising 0 -> 1). The index is the compressed drive
// u = |g| / (3 + |g|) scaled by 407.88. Entries 0..36 are exactly linear in u (the grid is
// not conducting yet). There the grid starts to draw current: the slope drops at once to 0.855
// of the linear slope and then falls off in a logarithmic knee,
//     T(u) = T0 + a (u - u0) + b ln (1 + (u - u0) / c),
// continuous with the linear part at u0 (index 36), reaching 1 at index 399, with c = 0.228
// (the knee's start slope and c fitted to the anchors).
//
// Plate voltage (2001 entries over -5 V .. +5 V of grid voltage, falling). A 12AX7-type
// triode (Koren's model: mu 100, X 1.4, KG1 1060, KP 600, KVB 300) on a 250 V supply with a
// 100 kOhm plate load, solved on its load line. Towards and above 0 V the grid conducts; the
// grid-cathode diode seen through the drive network's resistance takes a drop of
// A exp (Vg / Vt) (A = 2.28 V, Vt = 0.129 V, fitted to the anchors), so the table's axis is
// the driving voltage e = Vg + A exp (Vg / Vt) and the plate flattens out above 0 V.
//
// Usage: tube_tables [output file]   (writes to stdout without an argument)

#include "engine/dsp/TubeTables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace orbiflux
{

namespace
{
    struct Anchor { int index; double value; float exact; };

    // Monotone cubic Hermite interpolation (Fritsch-Carlson) through (x[k], y[k]).
    struct MonotoneCubic
    {
        std::vector<double> x, y, m;

        MonotoneCubic (std::vector<double> xs, std::vector<double> ys) : x (std::move (xs)), y (std::move (ys))
        {
            const auto n = x.size();
            std::vector<double> delta (n - 1);
            for (size_t k = 0; k + 1 < n; ++k)
                delta[k] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);

            m.assign (n, 0.0);
            m[0] = delta[0];
            m[n - 1] = delta[n - 2];
            for (size_t k = 1; k + 1 < n; ++k)
            {
                if (delta[k - 1] * delta[k] <= 0.0)
                    continue;
                const double h0 = x[k] - x[k - 1], h1 = x[k + 1] - x[k];
                const double w1 = 2.0 * h1 + h0, w2 = h1 + 2.0 * h0;
                m[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
            }
        }

        double operator() (double t) const
        {
            size_t k = 0;
            while (k + 2 < x.size() && t > x[k + 1])
                ++k;
            const double h = x[k + 1] - x[k];
            const double s = (t - x[k]) / h;
            const double s2 = s * s, s3 = s2 * s;
            return (2 * s3 - 3 * s2 + 1) * y[k] + (s3 - 2 * s2 + s) * h * m[k]
                 + (-2 * s3 + 3 * s2) * y[k + 1] + (s3 - s2) * h * m[k + 1];
        }
    };

    // Adds the interpolated residual (anchor - model) to the model and writes the anchors exactly.
    std::vector<float> pinToAnchors (const std::vector<double>& model, const std::vector<Anchor>& anchors)
    {
        std::vector<double> xs, rs;
        for (const auto& a : anchors)
        {
            xs.push_back ((double) a.index);
            rs.push_back (a.value - model[(size_t) a.index]);
        }
        const MonotoneCubic residual (xs, rs);

        std::vector<float> table (model.size());
        for (size_t i = 0; i < model.size(); ++i)
            table[i] = (float) (model[i] + residual ((double) i));
        for (const auto& a : anchors)
            table[(size_t) a.index] = a.exact;
        return table;
    }

    // ---- grid saturation ----------------------------------------------------------------

    std::vector<float> makeGridSaturation()
    {
        using namespace TubeTables;
        const double K = gridSaturationIndexScale;
        const int linearEnd = gridSaturationLinearEnd;
        const double slopePerU = gridSaturationLinearSlope * K; // dT/du of the linear part
        const double u0 = linearEnd / K, t0 = gridSaturationLinearSlope * linearEnd;
        const double u1 = (gridSaturationSize - 1) / K; // where the output reaches 1
        const double c = 0.228;
        const double kneeSlope = 0.855 * slopePerU;

        // a + b / c = knee slope at u0;  a (u1 - u0) + b ln (1 + (u1 - u0) / c) = 1 - t0
        const double d = u1 - u0, l = std::log1p (d / c);
        const double b = (1.0 - t0 - kneeSlope * d) / (l - d / c);
        const double a = kneeSlope - b / c;

        std::vector<double> model (gridSaturationSize);
        for (int i = 0; i < gridSaturationSize; ++i)
        {
            const double u = i / K;
            model[(size_t) i] = i <= linearEnd ? gridSaturationLinearSlope * i
                                               : t0 + a * (u - u0) + b * std::log1p ((u - u0) / c);
        }

        std::vector<Anchor> anchors;
        for (int i = 0; i <= linearEnd; ++i)
        {
            const double v = gridSaturationLinearSlope * i;
            anchors.push_back ({ i, v, (float) v });
        }
        const std::pair<int, float> rows[] = {
            { 38, 0.19851136f }, { 50, 0.24820071f }, { 100, 0.41582239f }, { 150, 0.55175555f },
            { 200, 0.66167969f }, { 250, 0.75668859f }, { 300, 0.84338588f }, { 350, 0.92452079f },
            { 398, 0.99849355f }, { 399, 1.0f } };
        for (const auto& r : rows)
            anchors.push_back ({ r.first, (double) r.second, r.second });

        return pinToAnchors (model, anchors);
    }

    // ---- plate voltage ------------------------------------------------------------------

    constexpr double supplyVolts = 250.0;
    constexpr double plateLoadOhms = 100.0e3;
    constexpr double gridConductionVolts = 2.28;   // A
    constexpr double gridConductionSlope = 0.129;  // Vt

    // Koren's triode plate current (amperes) for a 12AX7-type tube.
    double plateCurrent (double vg, double vp)
    {
        constexpr double mu = 100.0, x = 1.4, kg1 = 1060.0, kp = 600.0, kvb = 300.0;
        const double e1 = (vp / kp) * std::log1p (std::exp (kp * (1.0 / mu + vg / std::sqrt (kvb + vp * vp))));
        return e1 > 0.0 ? 2.0 * std::pow (e1, x) / kg1 : 0.0;
    }

    template <typename F>
    double bisect (F&& increasing, double lo, double hi, double target)
    {
        for (int n = 0; n < 200; ++n)
        {
            const double mid = 0.5 * (lo + hi);
            (increasing (mid) < target ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }

    double plateVoltsAt (double drivingVolts)
    {
        const double vg = bisect ([] (double g) { return g + gridConductionVolts * std::exp (g / gridConductionSlope); },
                                  drivingVolts - 50.0, drivingVolts, drivingVolts);
        return bisect ([vg] (double vp) { return vp + plateLoadOhms * plateCurrent (vg, vp); },
                       0.0, supplyVolts, supplyVolts);
    }

    std::vector<float> makePlateVoltage()
    {
        using namespace TubeTables;
        std::vector<double> model (plateVoltageSize);
        for (int i = 0; i < plateVoltageSize; ++i)
            model[(size_t) i] = plateVoltsAt (plateGridVoltsMin + i / plateStepsPerVolt);

        const std::pair<int, float> rows[] = {
            { 0, 249.98708f }, { 200, 249.64426f }, { 400, 243.38905f }, { 600, 212.34433f },
            { 683, 191.60176f }, { 684, 191.33015f }, { 800, 157.04933f }, { 1000, 108.33315f },
            { 1200, 95.840744f }, { 1400, 90.319107f }, { 1600, 86.826324f }, { 1800, 84.283142f },
            { 2000, 82.28788f } };
        std::vector<Anchor> anchors;
        for (const auto& r : rows)
            anchors.push_back ({ r.first, (double) r.second, r.second });

        return pinToAnchors (model, anchors);
    }

    // ---- output -------------------------------------------------------------------------

    bool strictlyMonotonic (const std::vector<float>& t, bool rising)
    {
        for (size_t i = 1; i < t.size(); ++i)
            if (rising ? ! (t[i] > t[i - 1]) : ! (t[i] < t[i - 1]))
                return false;
        return true;
    }

    void writeArray (std::FILE* f, const char* name, const char* size, const std::vector<float>& t)
    {
        std::fprintf (f, "const float %s[%s] =\n{\n", name, size);
        for (size_t i = 0; i < t.size(); ++i)
        {
            char number[40];
            std::snprintf (number, sizeof number, "%.9g", (double) t[i]);
            if (std::strpbrk (number, ".e") == nullptr)
                std::strcat (number, ".0"); // "0f" would not be a float literal
            std::fprintf (f, "%s%sf,%s", i % 8 == 0 ? "    " : " ", number, (i % 8 == 7 || i + 1 == t.size()) ? "\n" : "");
        }
        std::fprintf (f, "};\n");
    }
}

} // namespace orbiflux

using namespace orbiflux;

int main (int argc, char** argv)
{
    const auto grid = makeGridSaturation();
    const auto plate = makePlateVoltage();

    if (! strictlyMonotonic (grid, true) || ! strictlyMonotonic (plate, false))
    {
        std::fprintf (stderr, "tube_tables: a table is not strictly monotonic; nothing written\n");
        return 1;
    }

    std::FILE* f = argc > 1 ? std::fopen (argv[1], "w") : stdout;
    if (f == nullptr)
    {
        std::perror (argv[1]);
        return 1;
    }

    std::fprintf (f, "// Generated by tools/tube_tables (models described there). Do not edit by hand.\n\n");
    std::fprintf (f, "#include \"engine/dsp/TubeTables.h\"\n\nnamespace orbiflux::TubeTables\n{\n");
    writeArray (f, "gridSaturation", "gridSaturationSize", grid);
    std::fprintf (f, "\n");
    writeArray (f, "plateVoltage", "plateVoltageSize", plate);
    std::fprintf (f, "}\n");

    if (f != stdout && std::fclose (f) != 0)
    {
        std::perror (argv[1]);
        return 1;
    }
    return 0;
}
