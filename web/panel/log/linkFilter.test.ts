import { describe, expect, it } from "vitest";
import { openableUrl, shownHost } from "./linkFilter";

describe("links of the log", () => {
  it.each([
    ["https://example.com/a?b=1#c", "https://example.com/a?b=1#c"],
    ["http://example.com", "http://example.com/"],
    ["HTTPS://Example.COM/x", "https://example.com/x"],
    ["mailto:someone@example.com", "mailto:someone@example.com"],
    ["tel:+82-2-123-4567", "tel:+82-2-123-4567"],
    ["  https://example.com/padded  ", "https://example.com/padded"],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["data:text/html,<script>1</script>", null],
    ["ftp://example.com/f", null],
    ["qorvel://auth/callback", null],
    ["/relative/path", null],
    ["example.com", null],
    ["", null],
    ["   ", null],
    [null, null],
    [42, null],
  ])("%j opens as %j", (url, expected) => {
    expect(openableUrl(url)).toBe(expected);
  });

  it.each([
    ["https://www.example.com/x", "example.com"],
    ["https://shop.example.co.kr/", "shop.example.co.kr"],
    ["http://wwwexample.com", "wwwexample.com"],
    ["mailto:a@b.c", null],
    ["not a link", null],
    ["javascript:alert(1)", null],
  ])("host of %j is %j", (url, expected) => {
    expect(shownHost(url)).toBe(expected);
  });
});
