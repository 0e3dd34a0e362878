import { describe, expect, it } from "vitest";
import { contactBody, contactEndpoint, refusalText, sendContact } from "./contact";

const fields = { name: "Kim", email: "kim@example.com", message: "hello there", honeypot: "", startedAt: 1765000000000 };

describe("contact request", () => {
  it("posts the fields in order with the anonymous key in both headers", async () => {
    const seen: { url: string; init: RequestInit }[] = [];
    const fetcher = (async (url: string, init: RequestInit) => {
      seen.push({ url, init });
      return new Response(JSON.stringify({ ok: true }), { status: 200 });
    }) as unknown as typeof fetch;
    expect(await sendContact(fields, "https://cloud.example/", "KEY", fetcher)).toEqual({ ok: true });
    expect(seen[0]?.url).toBe("https://cloud.example/functions/v1/contact");
    expect(seen[0]?.init.method).toBe("POST");
    expect(seen[0]?.init.headers).toEqual({ "Content-Type": "application/json", Authorization: "Bearer KEY", apikey: "KEY" });
    expect(seen[0]?.init.body).toBe(
      '{"name":"Kim","email":"kim@example.com","message":"hello there","source":"app","honeypot":"","started_at":1765000000000}',
    );
  });

  it.each([
    ["a refusal with an error text", 400, '{"error":"too many messages"}', "too many messages"],
    ["a refusal with an empty error", 429, '{"error":""}', "error 429"],
    ["a refusal whose error is not a text", 400, '{"error":{"code":1}}', "error 400"],
    ["a 500 without a JSON body", 500, "<html>oops</html>", "error 500"],
    ["an empty 502", 502, "", "error 502"],
  ])("%s", async (_what, status, body, error) => {
    const fetcher = (async () => new Response(body, { status })) as unknown as typeof fetch;
    expect(await sendContact(fields, "https://c", "K", fetcher)).toEqual({ ok: false, error });
  });

  it("a 2xx answer that is not JSON still counts as sent", async () => {
    const fetcher = (async () => new Response("thanks", { status: 202 })) as unknown as typeof fetch;
    expect(await sendContact(fields, "https://c", "K", fetcher)).toEqual({ ok: true });
  });

  it("a failed request gives the failure's message", async () => {
    const fetcher = (async () => {
      throw new TypeError("Load failed");
    }) as unknown as typeof fetch;
    expect(await sendContact(fields, "https://c", "K", fetcher)).toEqual({ ok: false, error: "Load failed" });
  });

  it("pieces", () => {
    expect(contactEndpoint("https://x//")).toBe("https://x/functions/v1/contact");
    expect(refusalText(418, null)).toBe("error 418");
    expect(JSON.parse(contactBody({ ...fields, honeypot: "bot" })).honeypot).toBe("bot");
  });
});
