/*
 * Turns the sheet's texts into one run's fixed numbers and scores candidates against them.
 * readSnapshot must run before setSelection, which reads the float snapshot to build the score's
 * inputs and the selection's F, B and d. pingjia_fangan then merges each candidate with the fixed
 * proportions. The remaining helpers format results, the time estimate and the finish's rounding
 * fix.
 */
#include "optimise/run_context.h"

#include "base/failure.h"
#include "calc/numtext.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx {

namespace {

float single(std::string_view text)
{
    const double v = val(text);
    // Values beyond the single range throw instead of becoming infinity; e.g. 1e39 fails here,
    // while 1e38 is rounded to the nearest float.
    if (std::fabs(v) > FLT_MAX)
        throw Failure(kErrOverflow, "a number beyond the range of a single");
    return static_cast<float>(v);
}

} // namespace

double sevenDigitValue(float value)
{
    char buf[32];
    // 99.6 as a float is about 99.59999847; %.7g prints "99.6", so strtod returns the double
    // nearest 99.6, not the float's wider value.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    return std::strtod(buf, nullptr);
}

int gridStep(int n)
{
    static constexpr int kSteps[] = {1, 1, 1, 1, 1, 2, 3, 3};
    // Indexed by the ticked count: up to 4 ticked give 1, 5 gives 2, 6 or 7 give 3; any count
    // outside 0..7 also gives 1.
    return n >= 0 && n <= 7 ? kSteps[n] : 1;
}

void readSnapshot(RunContext &ctx, const SheetTexts &sheet)
{
    ctx.chaoxian_xishu = single(sheet.factor);
    for (int r = 0; r < kSieveRows; ++r) {
        for (int i = 0; i < kBinColumns; ++i)
            ctx.tongguolv[r][i] = single(sheet.passing[r][i]);
        ctx.xiaxian[r] = single(sheet.lower[r]);
        ctx.shangxian[r] = single(sheet.upper[r]);
        ctx.mubiao[r] = single(sheet.target[r]);
    }
}

void setSelection(RunContext &ctx, const std::array<bool, kBinColumns> &ticked,
                  const std::array<std::string, kBinColumns> &proportions)
{
    ctx.n = 0;
    for (int i = 0; i < kBinColumns; ++i)
        ctx.n += ticked[i] ? 1 : 0;
    ctx.fixedSum = 0;
    for (int i = 0; i < kBinColumns; ++i) {
        ctx.zidong_jisuan[i] = ticked[i] ? 1 : 0;
        ctx.peihebi[i] = ticked[i] ? 0.0f : single(proportions[i]);
        if (!ticked[i])
            ctx.fixedSum += ctx.peihebi[i];
    }
    // The sum is accumulated in float; e.g. fixed 30 and 20 give F = 50 and B = 50.
    ctx.bound = 100.0f - ctx.fixedSum;
    ctx.step = gridStep(ctx.n);

    ScoreInputs &in = ctx.inputs;
    for (int r = 0; r < kSieveRows; ++r) {
        for (int i = 0; i < kBinColumns; ++i)
            in.passing[r][i] = sevenDigitValue(ctx.tongguolv[r][i]);
        in.lower[r] = sevenDigitValue(ctx.xiaxian[r]);
        in.upper[r] = sevenDigitValue(ctx.shangxian[r]);
        in.target[r] = sevenDigitValue(ctx.mubiao[r]);
    }
    in.factor = ctx.chaoxian_xishu;
    ctx.widthsOk = widthsInRange(in);
}

std::optional<double> pingjia_fangan(const RunContext &ctx, const Candidate &x, int *failure)
{
    Proportions p{};
    int k = 0;
    for (int i = 0; i < kBinColumns; ++i)
        p[i] = ctx.zidong_jisuan[i] != 0 ? x[k++] : ctx.peihebi[i];
    return jisuanwucha(ctx.inputs, p, failure);
}

std::string singleText(float value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
    std::string s = buf;
    // A negative zero single prints as "-0"; it is shown as "0".
    if (s == "-0")
        s = "0";
    return s;
}

std::string shengyu_shijian(std::int64_t rem)
{
    if (rem < 0)
        rem = 0;
    const std::int64_t minutes = rem / 60;
    const std::int64_t seconds = rem - 60 * minutes;
    std::string text = "预计剩余时间: " + std::to_string(minutes) + "分";
    // Pads a one-digit seconds count with a space; e.g. 125 gives 2 minutes and " 5" seconds.
    if (seconds < 10)
        text += ' ';
    return text + std::to_string(seconds) + "秒";
}

std::int64_t remainingSeconds(std::uint64_t total, std::uint64_t evaluated, double elapsedSeconds)
{
    const double left = static_cast<double>(total) - static_cast<double>(evaluated);
    // The +2000 keeps the divisor positive at c = 0; e.g. N = 10000, c = 2000, 40 s elapsed gives
    // 8000 * 40 / 4000 = 80. More evaluated than total gives a negative value, returned as 0.
    const double rem = std::floor(left * (elapsedSeconds / (static_cast<double>(evaluated) + 2000.0)));
    return rem > 0 ? static_cast<std::int64_t>(rem) : 0;
}

RoundingFix roundingFix(const std::array<std::string, kBinColumns> &texts,
                        const std::array<bool, kBinColumns> &ticked, double sum)
{
    RoundingFix fix;
    for (int i = 0; i < kBinColumns; ++i) {
        if (!ticked[i])
            continue;
        // The ticked bin's share after absorbing the total's excess; e.g. S = 100.3 with text "5"
        // gives 4.7 and qualifies, while "0.2" gives -0.1 and does not.
        const double taken = (val(texts[i]) + 100.0) - sum;
        if (taken >= 0.0) {
            fix.qualifies[i] = true;
            if (fix.taker < 0) {
                fix.taker = i;
                fix.newText = plainText(taken);
            }
        }
    }
    return fix;
}

} // namespace kx
