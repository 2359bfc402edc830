// The preface essay and the closing note, as the author wrote them.
#pragma once

#include <string_view>

namespace kettochi::course::prose {

// Sixteen lines typed inside the preface frame; one continuous text cut every
// 25 full-width characters, each line padded with trailing spaces to 51 bytes.
inline constexpr std::u8string_view kPrefaceEssay[16] = {
    u8"私は医療の専門家ではなく、泌尿器科、循環器科、消化 ",
    u8"器科、眼科、内科、外科など、実にいくつもの科にかか ",
    u8"る患者として、毎月病院へ通う身になりました。そうし ",
    u8"た通院の日々の中で、プログラミングを学びながら、健 ",
    u8"康のためのこのささやかなプログラムを書いています。 ",
    u8"病院の待合室では、働き盛りの人たちが奥さんに寄りか ",
    u8"かったり、車椅子を押されたりしながら診察を待つ姿を ",
    u8"たびたび目にします。その方々の病気の多くが、糖尿病 ",
    u8"によるものだと知りました。少しでも社会の負担になら ",
    u8"ないようにと思ったことが、これを書くきっかけです。 ",
    u8"この病気については、医療側が警告するだけでなく、社 ",
    u8"会全体が関心を持って理解し、手遅れになる前に行動す ",
    u8"べきだと思います。高齢者も、医療に頼って長生きする ",
    u8"だけでなく、自ら健康を守ることが大切だと考えます。 ",
    u8"拙作は病を防げませんが、中高年の方が糖尿病の知識を ",
    u8"深めるための試みです。お役に立てば幸いです。       ",
};

// Six lines typed inside the closing frame; one continuous text, each line
// opening with one space (line 1 holds one half-width katakana character).
inline constexpr std::u8string_view kClosingNote[6] = {
    u8" このプログラムは、三ｹ月ごとの経過観察の検査の ",
    u8" 際、病院の薬局で手にした血糖値についてのパン  ",
    u8" フレットをもとに作りました。医療機関の立場を  ",
    u8" 代弁するものではありませんが、働き盛りの方々 ",
    u8" の健康管理に役立つ情報として広めていただける ",
    u8" なら、うれしく思います。 ",
};

}  // namespace kettochi::course::prose
