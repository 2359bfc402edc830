// The question bank: the twenty question screens of the quiz.
//
// Every screen has a numbered line at (8, 1). On screen 1 it is the question;
// on screens 2 to 20 it opens the one-phrase answer to the previous question,
// which runs on at the indent column (5 after a one-digit number, 7 after a
// two-digit one) and is followed by the screen's own question on the next row.
// Screen 20 opens with its final-question marker at (6, 1), and its question
// follows its explanation on row 11, from column 27.
//
// Texts are typed a byte pair at a time, so a text with an odd number of
// Shift-JIS bytes carries one trailing blank: the byte the typewriter leaves
// unwritten. Column 80 is the right margin.

#include "quiz/bank.h"

namespace kettochi::quiz {
namespace {

using console::Line;

constexpr Line kScreen1[] = {
    {32, {8, 1}, u8"１．中高年が糖尿病にかかりやすい原因を知っていますか？"},
};

constexpr Line kScreen2[] = {
    {32, {8, 1}, u8"２．４０歳を過ぎると、体質と生活習慣が原因で糖尿病にかかりやすくなります。"},
    {32, {9, 5}, u8"糖尿病を見逃さない方法を知っていますか？"},
};

constexpr Line kScreen3[] = {
    {32, {8, 1}, u8"３．定期的に血糖値を測り、早めに見つけることが大切です。"},
    {32, {9, 5}, u8"ご飯やパンを食べると、どうして血糖値が上がるのでしょうか？"},
};

constexpr Line kScreen4[] = {
    {32, {8, 1}, u8"４．主食は体内でブドウ糖に変わり、血液に入りエネルギー源になるからです。"},
    {32, {9, 5}, u8"血液の中のブドウ糖を何と呼ぶのか知っていますか？"},
};

constexpr Line kScreen5[] = {
    {32, {8, 1}, u8"５．血液中のブドウ糖を血糖といいます。"},
    {32, {9, 5}, u8"血糖の量を表すときの単位を知っていますか？"},
};

constexpr Line kScreen6[] = {
    {32, {8, 1}, u8"６．血糖値の単位は「mg/dl」です。 "},
    {32, {9, 5}, u8"ブドウ糖をエネルギーとして使うために、体の中で働いているものを"},
    {32, {10, 5}, u8"知っていますか？"},
};

constexpr Line kScreen7[] = {
    {32, {8, 1}, u8"７．食事をとると、すい臓からインスリンというホルモンが分泌され、そのは"},
    {32, {9, 5}, u8"たらきによって、ブドウ糖がエネルギーとして利用されます。"},
    {32, {10, 5}, u8"ブドウ糖が使われずに血液の中に残ると、どうなるでしょうか？"},
};

constexpr Line kScreen8[] = {
    {32, {8, 1}, u8"８．インスリンが少ないか、はたらきが悪いと、ブドウ糖が血液にたまりま"},
    {32, {9, 5}, u8"す。これが糖尿病です。"},
    {32, {10, 5}, u8"糖尿病は何の前ぶれもなく、静かに始まることを知っていますか？"},
};

constexpr Line kScreen9[] = {
    {32, {8, 1}, u8"９．のどの渇き、多飲、多尿、多食、疲れやすさはかなり進んでから出る症状"},
    {32, {9, 5}, u8"で、多くの患者さんに自覚症状がほとんどないのがやっかいです。"},
    {32, {10, 5}, u8"静かな病気、糖尿病の型と発病時期を知っていますか？"},
};

constexpr Line kScreen10[] = {
    {32, {8, 1}, u8"１０．糖尿病には、インスリン注射が欠かせない型と、そうでない型との二"},
    {32, {9, 7}, u8"種類があり、日本では中年以降に始まるインスリン非依存型がほとんどです。"},
    {32, {10, 7}, u8"糖尿病の治療法を知っていますか？"},
};

constexpr Line kScreen11[] = {
    {32, {8, 1}, u8"１１．糖尿病の治療は、食事療法と運動療法、さらに薬物療法の三つが柱です。"},
    {32, {9, 7}, u8"糖尿病の食事療法を知っていますか？"},
};

constexpr Line kScreen12[] = {
    {32, {8, 1}, u8"１２．食事の量を適度に制限し、栄養のバランスを考えて献立を立てることです。"},
    {32, {9, 7}, u8"薬以外でインスリンのはたらきを高める方法を知っていますか？"},
};

constexpr Line kScreen13[] = {
    {32, {8, 1}, u8"１３．運動はインスリンのはたらきをよくします。毎日続けたい大切な治療法です。"},
    {32, {9, 7}, u8"糖尿病の薬物療法を知っていますか？"},
};

constexpr Line kScreen14[] = {
    {32, {8, 1}, u8"１４．飲み薬には、すい臓にインスリンを出させるSU剤など数種類あります。"},
    {32, {9, 7}, u8"飲み薬が効かないときには、インスリンを注射します。"},
    {32, {10, 7}, u8"糖尿病がこわい病気といわれるのはなぜですか？"},
};

constexpr Line kScreen15[] = {
    {32, {8, 1}, u8"１５．こわいのは合併症です。失明を招く網膜症、腎不全、神経障害などがあり"},
    {32, {9, 7}, u8"ます。心筋梗塞や脳梗塞など動脈硬化による血管の障害も、同じく重大です。"},
    {32, {10, 7}, u8"糖尿病の合併症を早く見つける方法を知っていますか？"},
};

constexpr Line kScreen16[] = {
    {32, {8, 1}, u8"１６．目、腎臓、神経の検査を定期的に受ければ、早く見つかります。"},
    {32, {9, 7}, u8"糖尿病の合併症を予防する方法を知っていますか？"},
};

constexpr Line kScreen17[] = {
    {32, {8, 1}, u8"１７．血糖をよい状態に保つことです。自分で測って、それを確かめます。"},
    {32, {9, 7}, u8"血糖自己測定を知っていますか？"},
};

constexpr Line kScreen18[] = {
    {32, {8, 1}, u8"１８．自分の血液で血糖を測る機器には、試験紙式、先端に血液をつけて吸い取ら"},
    {32, {9, 7}, u8"せる電極ﾁｯﾌﾟ式などがあり、多くの測定器が市販されています。"},
    {32, {10, 7}, u8"血糖値が高めでも糖尿病でない人がいるのを知っていますか？"},
};

constexpr Line kScreen19[] = {
    {32, {8, 1}, u8"１９．血糖値がやや高い耐糖能異常の人は糖尿病の予備群で、ブドウ糖負荷試験とい"},
    {32, {9, 7}, u8"う検査で診断されます。糖尿病にならないためには、早食い、大食い、運動不足、"},
    {32, {10, 7}, u8"ストレスなど、健康によくない生活習慣を改めなければなりません。"},
    {32, {11, 7}, u8"血糖値との正しいつきあい方を知っていますか？"},
};

constexpr Line kScreen20[] = {
    {37, {6, 1}, u8"【最終質問】"},
    {37, {8, 1}, u8"２０．健康な人の食前の血糖値はふつう二けたで、食後に１６０mg/dl近くになっても "},
    {37, {9, 7}, u8"次の食前には１００mg/dl近くに戻り、６０～１１０mg/dlが正常範囲です。"},
    {37, {10, 7}, u8"血糖値が食前１４０mg/dl以上、食後２００mg/dl以上になると、糖尿病の合併症が"},
    {37, {11, 7}, u8"起きやすくなります。"},
    {35, {11, 27}, u8"あなたの糖尿病の知識はどのくらいでしょうか？"},
};

constexpr std::span<const Line> kScreens[kQuestions] = {
    kScreen1, kScreen2, kScreen3, kScreen4, kScreen5,
    kScreen6, kScreen7, kScreen8, kScreen9, kScreen10,
    kScreen11, kScreen12, kScreen13, kScreen14, kScreen15,
    kScreen16, kScreen17, kScreen18, kScreen19, kScreen20,
};

}  // namespace

std::span<const console::Line> question_screen(int n) { return kScreens[n - 1]; }

}  // namespace kettochi::quiz
