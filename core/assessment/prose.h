// The advice under the score and the four verdicts beside the chart.
#pragma once

#include <string_view>

namespace kettochi::assessment::prose {

// Seven lines of 36 columns, written at rows 11 to 17 from column 1.
inline constexpr std::u8string_view kAdvice[7] = {
    u8" 元気な方でも糖尿病の予備群に入って ",
    u8" いることがあります。血糖検査で疑わ ",
    u8" しい結果が出た方は、専門医の精密検 ",
    u8" 査を受けると同時に、好ましくない生 ",
    u8" 活習慣をすぐに改めましょう。４０歳 ",
    u8" 以上の方は、ご自分の血糖値を知り、 ",
    u8" 管理するように心がけてください。   ",
};

// Eight lines of 28 columns each, written at rows 9 to 16 from column 40.
// kVerdicts[0] is the verdict for the highest band, kVerdicts[3] for the lowest.
inline constexpr std::u8string_view kVerdicts[4][8] = {
    {
        u8"あなたの糖尿病の理解度は高い",
        u8"水準に達しました。しかし統計",
        u8"では、４０歳以上の十人に一人",
        u8"が国民病の糖尿病です。中年期",
        u8"の生活習慣は危険に満ちていま",
        u8"す。ふだんから食事と運動に気",
        u8"をつけ、健康な日々をお過ごし",
        u8"ください。                  ",
    },
    {
        u8"あなたは音もなくやってくる静",
        u8"かな病気、糖尿病について、か",
        u8"なりの知識をお持ちです。糖尿",
        u8"病は血糖値を測ると見つかりま",
        u8"す。定期的に検査を受けて、活",
        u8"動的に暮らすことが大切です。",
        u8"体質を考えた生活改善が、かか",
        u8"らないための秘訣です。      ",
    },
    {
        u8"あなたの糖尿病の知識は、やや",
        u8"不足しているようです。中年期",
        u8"に多いこの病気は、一度かかっ",
        u8"てしまうと、一生治療を続けな",
        u8"ければなりません。この結果を",
        u8"良い機会として受け止め、知識",
        u8"を深め、ご自分の体質を知り、",
        u8"生活習慣を改善しましょう。  ",
    },
    {
        u8"あなたの糖尿病の理解はまだ低",
        u8"い段階です。体質に自信をお持",
        u8"ちなのか、糖尿病が暮らしに入",
        u8"り込むのを気になさらないので",
        u8"しょうか。このささやかなプロ",
        u8"グラムに出会ったことを機に、",
        u8"血糖値を意識して日常を見直し",
        u8"ましょう。                  ",
    },
};

}  // namespace kettochi::assessment::prose
