// The page's own words for readers, apart from the screens' (those are the
// program's: env.say): the name and description of the screen's input
// field, and what the screen reader's switch says when it is pressed. The
// tests that listen to the page through a screen reader take them from here.
// @ts-check

export const WORDS = {
  // The screen's input field, where the keys go: its name, and its
  // description as the page opens (a screen reader says it there, with the
  // name) and while the screen reader's switch is on.
  field: '画面、キーの入力',
  howToListen: 'スクリーンリーダーで画面の文章を聞くには、Shift＋Tab で「画面の読み上げ」ボタンに移り、スペースで押してください。',
  listening: '画面の読み上げはオンです。',
  // Said when the switch is pressed, never when the page opens.
  readerOn: '画面の読み上げをオンにしました。',
  readerOff: '画面の読み上げをオフにしました。',
};
