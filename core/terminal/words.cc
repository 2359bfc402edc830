/*
 * Builds the text the program prints outside its screens and picks the language for it. A locale
 * setting selects English or Japanese, and the usage is then assembled from fixed UTF-8 pieces,
 * each converted to the terminal's encoding as it is appended. Option handling comes last: it
 * turns parsed options into a finished message with its stream and exit status, or into nothing.
 * The functions share no state and write nothing themselves, so the caller does the output.
 */
#include "terminal/words.h"

namespace kettochi::terminal {

namespace {

// Whether `name` begins with `prefix`, in any case, followed by its end or
// one of '_', '.', '@'.
bool names_language(std::string_view name, std::string_view prefix) {
  const std::size_t at = match_folded(name, prefix);
  // The end must be tested before `name[at]` is read. "ja_JP.UTF-8" against "ja" stops at 2, on
  // '_', and matches; "japanese" against "ja" stops on 'p' and does not, so the caller tries
  // "japanese" as a prefix of its own.
  return at != std::string_view::npos && (at == name.size() || name[at] == '_' || name[at] == '.' || name[at] == '@');
}

// Stops in the middle of its last sentence, which an entry of kExitEnglish completes; change the
// two together.
constexpr std::u8string_view kUsageEnglish =
    u8"Usage: kettochi [OPTION]...\n"
    u8"\n"
    u8"A Japanese text-mode course on diabetes and blood-glucose care for older\n"
    u8"readers: a preface, a twenty-question self-assessment with short answers,\n"
    u8"a score report with a bar chart, an essay on risk factors.\n"
    u8"It is an educational text of its time, not medical advice.\n"
    u8"\n"
    u8"Options:\n"
    u8"  -h, --help          print this help and exit\n"
    u8"  -V, --version       print the version and exit\n"
    u8"      --quiet         no bell\n"
    u8"      --no-blink      blinking text shown steady\n"
    u8"      --shift-jis     the terminal speaks Shift-JIS, whatever the locale says\n"
    u8"      --pass-through  the program's own bytes, out and in, unchanged: for a\n"
    u8"                      terminal that behaves as the original console did\n"
    u8"\n"
    u8"Keys: main menu 1-4; preface Return; quiz menu a, b, z; questions 1 (know)\n"
    u8"or 0 (don't know), Return for the next one; after the report t or w;\n"
    u8"essay z. Full-width digits and letters count as their keys; function and\n"
    u8"cursor keys, Esc, the mouse and pasted text are ignored. The screens need\n"
    u8"a window of 80 columns by 24 rows.\n"
    u8"\n"
    u8"Exit status: 0 at the end of the course, on Ctrl-C and at the end of the\n";
// Entry 0 leaves out the dumb terminal and entry 1 names it. `usage` picks by index, so the order
// matters.
constexpr std::u8string_view kExitEnglish[] = {
    u8"input; 1 when the output fails; 2 for an unknown argument.\n",
    u8"input; 1 when the output fails; 2 for an unknown argument, or a terminal\n"
    u8"that cannot place the cursor (TERM=dumb).\n",
};

constexpr std::u8string_view kUsageJapanese =
    u8"使い方: kettochi [オプション]...\n"
    u8"\n"
    u8"糖尿病と血糖値の管理について、中高年の方に向けて書かれたテキスト画面の\n"
    u8"学習プログラムです。まえがき、二十問のひとくち質問とひとこと解説、理解度の\n"
    u8"点数と棒グラフ、危険因子の読み物からなります。\n"
    u8"これは当時の学習用テキストであり、医療上の助言ではありません。\n"
    u8"\n"
    u8"オプション:\n"
    u8"  -h, --help          この使い方を表示して終了する\n"
    u8"  -V, --version       版を表示して終了する\n"
    u8"      --quiet         ベルを鳴らさない\n"
    u8"      --no-blink      点滅する文字を点滅させずに表示する\n"
    u8"      --shift-jis     ロケールにかかわらず、端末を Shift-JIS とする\n"
    u8"      --pass-through  プログラム自身のバイトを変換せずに送り、打たれた\n"
    u8"                      バイトもそのまま受け取る（もとのコンソールと同じ\n"
    u8"                      ようにふるまう端末のため）\n"
    u8"\n"
    u8"キー: メインメニューは 1、2、3、4、まえがきはリターン、質問メニューは a、\n"
    u8"b、z、質問は 1（知っている）か 0（知らない）、次の質問へはリターン、点数\n"
    u8"のあとは t か w、読み物は z。全角の数字と英字はそのキーとして扱い、\n"
    u8"ファンクションキー、カーソルキー、Esc、マウス、貼り付けたものは扱いません。\n"
    u8"画面には横 80 桁、縦 24 行の大きさが必要です。\n"
    u8"\n"
    u8"終了ステータス: 最後まで進んだとき、Ctrl-C、入力の終わりでは 0、出力に\n";
// Keeps the order of kExitEnglish, because one index serves both arrays.
constexpr std::u8string_view kExitJapanese[] = {
    u8"失敗したときは 1、不明な引数では 2。\n",
    u8"失敗したときは 1、不明な引数とカーソルを動かせない端末 (TERM=dumb) では 2。\n",
};

}  // namespace

Language language_from_locale(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* v : {lc_all, lc_messages, lang}) {
    // The first non-empty value decides even when it is not Japanese: LC_ALL "C" with LANG
    // "ja_JP.UTF-8" gives English. Null and empty values are passed over.
    if (v && *v) {
      return names_language(v, "ja") || names_language(v, "japanese") ? Language::kJapanese : Language::kEnglish;
    }
  }
  return Language::kEnglish;
}

std::string usage(const HostWords& host, Language language, Encoding encoding) {
  std::string text;
  const bool japanese = language == Language::kJapanese;
  append_text(encoding, japanese ? kUsageJapanese : kUsageEnglish, text);
  append_text(encoding, (japanese ? kExitJapanese : kExitEnglish)[host.dumb_terminals ? 1 : 0], text);
  append_text(encoding, u8"\n", text);
  append_text(encoding, japanese ? host.japanese : host.english, text);
  if (!host.homepage.empty()) {
    append_text(encoding, japanese ? u8"\nプロジェクトのページ: " : u8"\nThe project's page: ", text);
    // Added byte for byte without conversion, so the address has to be ASCII; other UTF-8
    // characters would come out wrong on a Shift-JIS or EUC-JP terminal.
    text += host.homepage;
    text += '\n';
  }
  return text;
}

std::string needs_a_terminal(Language language, Encoding encoding) {
  std::string text;
  append_text(encoding,
              language == Language::kJapanese
                  ? u8"kettochi: カーソルを動かせる端末が必要です (TERM が dumb か未設定です)。\n"
                  : u8"kettochi: needs a terminal that can place the cursor (TERM is dumb or unset)\n",
              text);
  return text;
}

std::string output_failure(std::string_view reason) {
  std::string line = "kettochi: cannot write to standard output: ";
  // The reason is passed on unconverted; an empty one becomes "write error", so the line never
  // ends at the colon.
  line += reason.empty() ? std::string_view("write error") : reason;
  line += '\n';
  return line;
}

std::optional<Answer> answer(const Options& options, const HostWords& host, std::string_view version,
                             Language language, Encoding encoding) {
  // Tested first, so an unknown argument given along with --help still yields status 2. The
  // argument is echoed in its own bytes.
  if (options.unknown) {
    return Answer{std::string("kettochi: unknown argument '") + options.unknown + "' (try --help)\n", true, 2};
  }
  // Help wins over version when both are set. Both rely on Answer's defaults, standard output and
  // status 0.
  if (options.help) return Answer{usage(host, language, encoding)};
  if (options.version) return Answer{std::string(version)};
  return std::nullopt;
}

}  // namespace kettochi::terminal
