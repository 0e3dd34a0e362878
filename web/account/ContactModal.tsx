import { useEffect, useRef, useState, type FormEvent } from "react";
import { X } from "lucide-react";
import { appSettings } from "../shell/appSettings";
import { useTx } from "../shell/I18nContext";
import { CONTACT_LIMITS, sendContact } from "./contact";
import { ModalBackdrop } from "../shell/dialogs/ModalBackdrop";
import { FieldRow } from "../settings/SettingsModal";

type Phase = "idle" | "sending" | "sent" | "error";

export interface ContactModalProps {
  open: boolean;
  onClose: () => void;
  defaultEmail?: string;
  defaultName?: string;
  /** A click on the dimmed backdrop; closes the form when not given. */
  onBackdropClick?: () => void;
  /** The clock (tests). */
  now?: () => number;
}

const fieldClass =
  "w-full rounded-[6px] border border-white/10 bg-white/5 px-3 py-2 text-[13px] text-white outline-none focus:border-[rgba(91,141,255,0.6)]";

/** The contact form, opened from the settings dialog. */
export function ContactModal({ open, onClose, defaultEmail, defaultName, onBackdropClick, now = Date.now }: ContactModalProps) {
  const tx = useTx();
  const [name, setName] = useState(defaultName ?? "");
  const [email, setEmail] = useState(defaultEmail ?? "");
  const [message, setMessage] = useState("");
  const [honeypot, setHoneypot] = useState("");
  const [phase, setPhase] = useState<Phase>("idle");
  const [error, setError] = useState("");
  const openedAt = useRef(0);
  // Each opening and each closing starts a new one; a send belongs to the one it began in, and
  // its answer is dropped once that one is over.
  const opening = useRef(0);
  const sendingIn = useRef<number | null>(null);

  useEffect(() => {
    opening.current += 1;
    if (!open) return;
    openedAt.current = now();
    setPhase("idle");
    setError("");
    if (defaultName) setName(defaultName);
    if (defaultEmail) setEmail(defaultEmail);
  }, [open]);

  const onSubmit = async (e: FormEvent) => {
    e.preventDefault();
    const mine = opening.current;
    if (sendingIn.current === mine) return;
    sendingIn.current = mine;
    setPhase("sending");
    setError("");
    const { cloudBase, anonKey } = appSettings();
    const result = await sendContact({ name, email, message, honeypot, startedAt: openedAt.current }, cloudBase, anonKey);
    if (sendingIn.current === mine) sendingIn.current = null;
    if (opening.current !== mine) return;
    if (result.ok) {
      setPhase("sent");
      setMessage("");
    } else {
      setError(result.error);
      setPhase("error");
    }
  };

  return (
    <ModalBackdrop
      open={open}
      testId="contact-modal"
      boxTestId="contact-box"
      zIndex={10001}
      shade={0.6}
      onBackdropClick={onBackdropClick ?? onClose}
      boxClassName="relative rounded-[12px] p-5 text-white shadow-2xl"
      boxStyle={{ width: 440, maxWidth: "92vw", background: "rgba(15,17,21,0.98)", border: "1px solid rgba(91,141,255,0.25)" }}
    >
      <div className="mb-4 flex items-center justify-between">
        <div className="font-mono text-[13px] font-bold">{tx("문의", "Contact", "お問い合わせ")}</div>
        <button type="button" data-testid="contact-close" aria-label="close" className="rounded p-1 text-white/40 hover:bg-white/5 hover:text-white" onClick={onClose}>
          <X size={16} />
        </button>
      </div>
      {phase === "sent" ? (
        <div data-testid="contact-sent" className="flex flex-col items-center gap-2 py-4 text-center">
          <div className="text-[32px]">✉️</div>
          <div className="text-[14px] font-semibold">{tx("문의가 전송되었습니다", "Your message is sent", "お問い合わせを送信しました")}</div>
          <div className="text-[12px] text-white/60">{tx("빠른 시일 내에 회신 드리겠습니다.", "We'll get back to you soon.", "近日中にお返事します。")}</div>
          <button type="button" data-testid="contact-done" className="mt-3 rounded-[6px] bg-white/10 px-4 py-2 text-[12px] hover:bg-white/15" onClick={onClose}>
            {tx("닫기", "Close", "閉じる")}
          </button>
        </div>
      ) : (
        <form data-testid="contact-form" className="flex flex-col gap-3" onSubmit={(e) => void onSubmit(e)}>
          <FieldRow label={tx("이름", "Name", "お名前")}>
            <input data-testid="contact-name" type="text" required maxLength={CONTACT_LIMITS.nameMax} className={fieldClass} value={name} onChange={(e) => setName(e.target.value)} />
          </FieldRow>
          <FieldRow label={tx("이메일", "Email", "メール")}>
            <input data-testid="contact-email" type="email" required maxLength={CONTACT_LIMITS.emailMax} placeholder="you@example.com" className={fieldClass} value={email} onChange={(e) => setEmail(e.target.value)} />
          </FieldRow>
          <FieldRow label={tx("내용", "Message", "内容")}>
            <textarea
              data-testid="contact-message"
              required
              rows={5}
              minLength={CONTACT_LIMITS.messageMin}
              maxLength={CONTACT_LIMITS.messageMax}
              placeholder={tx("무엇이든 적어주세요", "How can we help?", "お気軽にどうぞ")}
              className={fieldClass}
              style={{ minHeight: 100, resize: "vertical" }}
              value={message}
              onChange={(e) => setMessage(e.target.value)}
            />
          </FieldRow>
          <input
            data-testid="contact-trap"
            type="text"
            name="website"
            tabIndex={-1}
            autoComplete="off"
            aria-hidden="true"
            style={{ position: "absolute", left: -9999, height: 0, overflow: "hidden" }}
            value={honeypot}
            onChange={(e) => setHoneypot(e.target.value)}
          />
          {error !== "" && (
            <div data-testid="contact-error" className="font-mono text-[11px] text-[#fca5a5]">
              {tx("오류:", "Error:", "エラー:")} {error}
            </div>
          )}
          <button
            type="submit"
            data-testid="contact-send"
            disabled={phase === "sending"}
            className="w-full rounded-[6px] py-2 text-[13px] font-semibold text-white transition-opacity disabled:opacity-60"
            style={{ background: "rgba(91,141,255,0.85)" }}
          >
            {phase === "sending" ? tx("전송 중...", "Sending...", "送信中…") : tx("보내기", "Send", "送信")}
          </button>
        </form>
      )}
    </ModalBackdrop>
  );
}
