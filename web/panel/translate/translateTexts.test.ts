import { describe, expect, it } from "vitest";
import { runTexts, secondsText, workTipMessage } from "./translateTexts";

describe("workTipMessage", () => {
  it.each([
    [0, "작업을 시작합니다…"],
    [9, "작업을 시작합니다…"],
    [10, "AI가 작업 중입니다. 잠시만 기다려주세요."],
    [29, "AI가 작업 중입니다. 잠시만 기다려주세요."],
    [30, "평균 60초 정도 걸려요. 조금만 기다려주세요."],
    [59, "평균 60초 정도 걸려요. 조금만 기다려주세요."],
    [60, "복잡한 작업이라 시간이 걸리네요. 최대 3분까지 소요될 수 있어요."],
    [119, "복잡한 작업이라 시간이 걸리네요. 최대 3분까지 소요될 수 있어요."],
    [120, "거의 완료되어 갑니다. 조금만 더…"],
    [179, "거의 완료되어 갑니다. 조금만 더…"],
    [180, "예상보다 오래 걸리고 있어요. 곧 결과 또는 오류가 표시됩니다."],
    [100000, "예상보다 오래 걸리고 있어요. 곧 결과 또는 오류가 표시됩니다."],
  ])("at %i s", (seconds, tip) => expect(workTipMessage(seconds, "KO")).toBe(tip));

  it("follows the interface language, Japanese in its own words", () => {
    expect(workTipMessage(59, "EN")).toBe("Usually about 60 seconds. Please wait.");
    expect(workTipMessage(180, "JP")).toBe("予想より時間がかかっています。間もなく結果またはエラーが表示されます。");
  });
});

describe("secondsText", () => {
  it.each([
    [0, "0.0"],
    [1249, "1.2"],
    [1250, "1.3"],
    [1350, "1.4"],
    [12345, "12.3"],
    [99950, "100.0"],
  ])("%i ms → %s", (ms, text) => expect(secondsText(ms)).toBe(text));
});

describe("run texts", () => {
  it("keep the two blanks in front of a slice line in every language", () => {
    for (const lang of ["KO", "EN", "JP"]) expect(runTexts(lang).slice(2, 3, 3000)).toMatch(/^ {2}· .*2\/3 \(y=3000\)$/);
  });
});
