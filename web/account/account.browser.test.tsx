import React from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { parseAppSettings, setAppSettings } from "../shell/appSettings";
import { setTransport } from "../shell/bridge";
import { I18nProvider } from "../shell/I18nContext";
import { FakeTransport } from "../testing/fakeTransport";
import { render, settle, unmountAll } from "../testing/render";
import { AUTH_ERROR_EVENT, emitAuthError } from "./auth";
import { setAuthClient, type AuthClient } from "./authClient";
import { ContactModal } from "./ContactModal";
import { LoginScreen, SIGN_IN_REENABLE_MS } from "./LoginScreen";
import { UserProfileButton } from "./UserProfileButton";

let transport: FakeTransport;

beforeEach(() => {
  transport = new FakeTransport();
  setTransport(transport);
  setAppSettings(parseAppSettings({ cloud_base: "https://cloud.test", anon_key: "ANON", website: "https://site.test" }));
});

afterEach(async () => {
  await unmountAll();
  setAuthClient(null);
  setAppSettings(null);
  vi.restoreAllMocks();
});

const until = (check: () => void) => vi.waitFor(check, { timeout: 10_000, interval: 20 });
const q = (root: HTMLElement, id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);

function inKorean(node: React.ReactNode) {
  return render(<I18nProvider uiLang="KO" setUiLang={() => {}}>{node}</I18nProvider>);
}

describe("contact form", () => {
  function stubFetch() {
    return vi.spyOn(window, "fetch").mockImplementation(async () => new Response('{"ok":true}', { status: 200 }));
  }

  async function openForm() {
    const root = await inKorean(<ContactModal open onClose={() => {}} defaultName="Kim" defaultEmail="kim@example.com" now={() => 1234} />);
    return root;
  }

  const set = async (el: HTMLElement, text: string) => {
    await settle(() => userEvent.fill(el, text));
  };

  it.each([
    ["a message of 4 characters is not sent", "abcd", 0],
    ["5 characters are sent", "abcde", 1],
    ["5000 characters are sent", "x".repeat(5000), 1],
  ])("%s", async (_what, message, sends) => {
    const fetch = stubFetch();
    const root = await openForm();
    await set(q(root, "contact-message")!, message);
    await settle(() => userEvent.click(q(root, "contact-send")!));
    await settle();
    expect(fetch).toHaveBeenCalledTimes(sends);
    if (sends) expect(JSON.parse(String(fetch.mock.calls[0]![1]!.body)).message).toBe(message);
  });

  it.each([
    ["message", "contact-message", 5000],
    ["name", "contact-name", 100],
    ["e-mail", "contact-email", 200],
  ])("the %s takes no more than its limit", async (_what, id, limit) => {
    stubFetch();
    const root = await openForm();
    const field = q(root, id) as HTMLInputElement;
    const full = id === "contact-email" ? `${"a".repeat(limit - 12)}@example.com` : "a".repeat(limit);
    await settle(() => userEvent.fill(field, full));
    expect(field.value.length).toBe(limit);
    await settle(() => userEvent.keyboard("{End}b"));
    expect(field.value).toBe(full); // one more character cannot be typed
  });

  it("a filled trap field travels with the message, and the trap is out of reach", async () => {
    const fetch = stubFetch();
    const root = await openForm();
    const trap = q(root, "contact-trap") as HTMLInputElement;
    expect([trap.tabIndex, trap.getAttribute("aria-hidden"), trap.autocomplete]).toEqual([-1, "true", "off"]);
    expect(trap.getBoundingClientRect().right).toBeLessThan(0);
    await settle(() => {
      // what a form-filling robot does
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(trap, "http://spam.example");
      trap.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await set(q(root, "contact-message")!, "hello there");
    await settle(() => userEvent.click(q(root, "contact-send")!));
    await settle();
    expect(fetch).toHaveBeenCalledTimes(1);
    const [url, init] = fetch.mock.calls[0]!;
    expect(url).toBe("https://cloud.test/functions/v1/contact");
    expect(init!.body).toBe('{"name":"Kim","email":"kim@example.com","message":"hello there","source":"app","honeypot":"http://spam.example","started_at":1234}');
  });

  it("a 500 without a JSON body shows its status; the fields keep their text", async () => {
    vi.spyOn(window, "fetch").mockImplementation(async () => new Response("<html>oops</html>", { status: 500 }));
    const root = await openForm();
    await set(q(root, "contact-message")!, "hello there");
    await settle(() => userEvent.click(q(root, "contact-send")!));
    await settle();
    expect(q(root, "contact-error")!.textContent).toBe("오류: error 500");
    expect((q(root, "contact-message") as HTMLTextAreaElement).value).toBe("hello there");
  });

  it("after sending, reopening shows the empty form with the user's name and e-mail", async () => {
    stubFetch();
    let setOpen: (open: boolean) => void = () => {};
    function Host() {
      const [open, set] = React.useState(true);
      setOpen = set;
      return <ContactModal open={open} onClose={() => set(false)} defaultName="Kim" defaultEmail="kim@example.com" />;
    }
    const root = await inKorean(<Host />);
    await set(q(root, "contact-message")!, "hello there");
    await settle(() => userEvent.click(q(root, "contact-send")!));
    await settle();
    expect(q(root, "contact-sent")!.textContent).toContain("문의가 전송되었습니다");
    await settle(() => userEvent.click(q(root, "contact-done")!));
    // the form leaves with its exit animation; reopen once it is gone
    await vi.waitFor(() => expect(q(root, "contact-box")).toBeNull(), { timeout: 15_000 });
    await settle(() => setOpen(true));
    expect((q(root, "contact-message") as HTMLTextAreaElement).value).toBe("");
    expect((q(root, "contact-name") as HTMLInputElement).value).toBe("Kim");
    expect((q(root, "contact-email") as HTMLInputElement).value).toBe("kim@example.com");
  });

  it("labels its fields as the settings dialog's field rows do", async () => {
    const root = await openForm();
    for (const [id, label] of [["contact-name", "이름"], ["contact-email", "이메일"], ["contact-message", "내용"]] as const) {
      const field = q(root, id)!;
      const row = field.closest("label")!;
      const caption = row.firstElementChild as HTMLElement;
      expect(caption.textContent).toBe(label);
      const look = getComputedStyle(caption);
      expect([look.display, look.fontSize, look.marginBottom]).toEqual(["block", "10px", "4px"]);
      expect(look.color).toMatch(/[ /]0\.6\)$/); // white at 60 %
      expect(look.fontFamily).toMatch(/mono/i);
      expect(parseFloat(look.letterSpacing)).toBeGreaterThan(0);
      // The caption names its field.
      await settle(() => userEvent.click(caption));
      expect(document.activeElement).toBe(field);
    }
  });

  it("each opening sends on its own, and a closed form's late answer is dropped", async () => {
    const answers: ((r: Response) => void)[] = [];
    const fetch = vi.spyOn(window, "fetch").mockImplementation(() => new Promise<Response>((resolve) => answers.push(resolve)));
    let setOpen: (open: boolean) => void = () => {};
    function Host() {
      const [open, set] = React.useState(true);
      setOpen = set;
      return <ContactModal open={open} onClose={() => set(false)} defaultName="Kim" defaultEmail="kim@example.com" />;
    }
    const root = await inKorean(<Host />);
    await set(q(root, "contact-message")!, "first message");
    await settle(() => userEvent.click(q(root, "contact-send")!));
    expect(q(root, "contact-send")!.textContent).toBe("전송 중...");
    await settle(() => setOpen(false));
    await settle(() => setOpen(true));
    await until(() => expect(q(root, "contact-send")!.textContent).toBe("보내기"));
    await set(q(root, "contact-message")!, "second message");
    await settle(() => userEvent.click(q(root, "contact-send")!));
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(JSON.parse(String(fetch.mock.calls[1]![1]!.body)).message).toBe("second message");
    // The first opening's answer comes late: the reopened form goes on sending its own.
    await settle(() => answers[0]!(new Response('{"error":"old"}', { status: 500 })));
    expect(q(root, "contact-error")).toBeNull();
    expect(q(root, "contact-send")!.textContent).toBe("전송 중...");
    await settle(() => answers[1]!(new Response("{}", { status: 200 })));
    expect(q(root, "contact-sent")).not.toBeNull();
  });
});

describe("sign-in dialog", () => {
  function fakeClient(signIn: () => Promise<unknown>) {
    setAuthClient({ signInWithOAuth: signIn } as unknown as AuthClient);
  }

  it("opens the client's address, stays busy, and is usable again 3000 ms later", async () => {
    const calls: unknown[] = [];
    fakeClient(async (...args: unknown[]) => {
      calls.push(args[0]);
      return { data: { provider: "google", url: "https://cloud.test/auth/v1/authorize?provider=google" }, error: null };
    });
    const root = await inKorean(<LoginScreen onClose={() => {}} />);
    const button = q(root, "login-google") as HTMLButtonElement;
    const clicked = performance.now();
    await settle(() => button.click());
    await settle();
    expect(calls).toEqual([{ provider: "google", options: { redirectTo: "https://site.test/auth/success", skipBrowserRedirect: true } }]);
    expect(transport.calls.filter((c) => c.name === "shell:opener.open_url").map((c) => c.args)).toEqual([
      { url: "https://cloud.test/auth/v1/authorize?provider=google" },
    ]);
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe("브라우저에서 로그인 진행 중…");
    while (button.disabled && performance.now() - clicked < 10_000) await settle(() => new Promise((r) => setTimeout(r, 50)));
    expect(button.disabled).toBe(false);
    expect(performance.now() - clicked).toBeGreaterThanOrEqual(SIGN_IN_REENABLE_MS);
    expect(button.textContent).toBe("Google로 계속하기");
  });

  it.each([
    ["no address", async () => ({ data: { provider: "google", url: null }, error: null }), "Error: OAuth URL not returned"],
    ["a refusal of the client", async () => ({ data: { provider: "google", url: null }, error: new Error("provider is not enabled") }), "Error: provider is not enabled"],
  ])("%s shows the error and clears busy", async (_what, answer, text) => {
    fakeClient(answer);
    const root = await inKorean(<LoginScreen onClose={() => {}} />);
    await settle(() => (q(root, "login-google") as HTMLButtonElement).click());
    await settle();
    expect(q(root, "login-error")!.textContent).toBe(text);
    expect((q(root, "login-google") as HTMLButtonElement).disabled).toBe(false);
    expect(transport.calls.some((c) => c.name === "shell:opener.open_url")).toBe(false);
  });

  it("shows an auth error sent to the page and writes it to the console", async () => {
    const errors: unknown[][] = [];
    vi.spyOn(console, "error").mockImplementation((...parts: unknown[]) => void errors.push(parts));
    const root = await inKorean(<LoginScreen onClose={() => {}} />);
    await settle(() => emitAuthError("OAuth error: access_denied"));
    expect(q(root, "login-error")!.textContent).toBe("OAuth error: access_denied");
    expect(errors).toEqual([["[Auth]", "OAuth error: access_denied"]]);
    await settle(() => window.dispatchEvent(new CustomEvent(AUTH_ERROR_EVENT, { detail: 42 })));
    expect(q(root, "login-error")!.textContent).toBe("OAuth error: access_denied"); // not a text: ignored
  });

  it("closes from the cross and the backdrop, not from inside the box", async () => {
    const closes: string[] = [];
    const root = await inKorean(<LoginScreen onClose={() => closes.push("close")} />);
    await settle(() => userEvent.click(q(root, "login-box")!));
    expect(closes).toEqual([]);
    expect(q(root, "login-close")!.getAttribute("aria-label")).toBe("close");
    await settle(() => userEvent.click(q(root, "login-close")!));
    await settle(() => userEvent.click(q(root, "login-screen")!, { position: { x: 5, y: 5 } }));
    expect(closes).toEqual(["close", "close"]);
  });
});

describe("account button", () => {
  it("an avatar that fails to load leaves only the name", async () => {
    const root = await inKorean(
      <UserProfileButton user={{ email: "kim@example.com", user_metadata: { avatar_url: "data:image/png;base64,broken" } }} onOpenLogin={() => {}} />,
    );
    const avatar = q(root, "account-avatar") as HTMLImageElement;
    expect(avatar.referrerPolicy).toBe("no-referrer");
    await vi.waitFor(() => expect(q(root, "account-avatar")).toBeNull(), { timeout: 15_000 });
    await settle();
    expect(q(root, "account-initial")).toBeNull();
    expect(q(root, "account-name")!.textContent).toBe("kim");
  });

  it("the drop-down counts as an open dialog and closes on a press outside", async () => {
    const root = await inKorean(
      <>
        <div data-testid="elsewhere" style={{ width: 50, height: 50 }} />
        <UserProfileButton user={{ email: "kim@example.com" }} onOpenLogin={() => {}} />
      </>,
    );
    await settle(() => userEvent.click(q(root, "account-button")!));
    const menu = document.querySelector<HTMLElement>("[data-testid=account-menu]")!;
    const button = q(root, "account-button")!.getBoundingClientRect();
    const box = menu.getBoundingClientRect();
    expect([Math.round(box.top - button.bottom), Math.round(box.right - button.right)]).toEqual([4, 0]);
    expect(box.width).toBeGreaterThanOrEqual(200);
    await settle(() => userEvent.click(q(root, "elsewhere")!));
    expect(document.querySelector("[data-testid=account-menu]")).toBeNull();
    expect(transport.calls.filter((c) => c.name === "set_modal_open").map((c) => c.args)).toEqual([{ open: true }, { open: false }]);
  });

  it("without a user: the sign-in button", async () => {
    const opened: number[] = [];
    const root = await inKorean(<UserProfileButton user={null} onOpenLogin={() => opened.push(1)} />);
    expect([q(root, "sign-in-button")!.textContent, q(root, "sign-in-button")!.title]).toEqual(["로그인", "로그인"]);
    await settle(() => userEvent.click(q(root, "sign-in-button")!));
    expect(opened).toEqual([1]);
  });
});
