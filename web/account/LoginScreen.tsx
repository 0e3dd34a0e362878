import { useEffect, useRef, useState } from "react";
import { motion } from "motion/react";
import { X } from "lucide-react";
import { useTx } from "../shell/I18nContext";
import { AUTH_ERROR_EVENT, signInWithGoogle } from "./auth";

/** After the browser was opened the Google button is usable again this much later. */
export const SIGN_IN_REENABLE_MS = 3000;

const MARK_BARS = [
  { height: 6, alpha: 0.3 },
  { height: 10, alpha: 0.48 },
  { height: 14, alpha: 0.66 },
  { height: 18, alpha: 0.84 },
];

function GoogleMark() {
  return (
    <svg width="18" height="18" viewBox="0 0 48 48" aria-hidden="true">
      <path fill="#EA4335" d="M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z" />
      <path fill="#4285F4" d="M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 7.09-17.65z" />
      <path fill="#FBBC05" d="M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24c0 3.88.92 7.54 2.56 10.78l7.97-6.19z" />
      <path fill="#34A853" d="M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z" />
    </svg>
  );
}

/** The sign-in dialog. */
export function LoginScreen({ onClose }: { onClose: () => void }) {
  const tx = useTx();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    const onAuthError = (e: Event) => {
      const detail = (e as CustomEvent).detail;
      if (typeof detail !== "string") return;
      setError(detail);
      setBusy(false);
    };
    window.addEventListener(AUTH_ERROR_EVENT, onAuthError);
    return () => {
      window.removeEventListener(AUTH_ERROR_EVENT, onAuthError);
      if (timer.current !== null) clearTimeout(timer.current);
    };
  }, []);

  const onGoogle = async () => {
    setError(null);
    setBusy(true);
    try {
      await signInWithGoogle();
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = setTimeout(() => setBusy(false), SIGN_IN_REENABLE_MS);
    } catch (e) {
      // The dialog shows the failure's text form, "Error: …", not only its message.
      setError(String(e));
      setBusy(false);
    }
  };

  return (
    <motion.div
      data-testid="login-screen"
      className="fixed inset-0 flex items-center justify-center"
      style={{ zIndex: 10002, background: "rgba(0,0,0,0.65)", backdropFilter: "blur(6px)", WebkitBackdropFilter: "blur(6px)" }}
      onClick={onClose}
    >
      <motion.div
        data-testid="login-box"
        role="dialog"
        aria-modal="true"
        className="relative flex flex-col items-center rounded-[16px] text-center"
        style={{
          width: "90%",
          maxWidth: 448,
          padding: "48px 40px",
          background: "rgba(15,17,21,0.88)",
          backdropFilter: "blur(20px)",
          WebkitBackdropFilter: "blur(20px)",
          border: "1px solid rgba(0,212,255,0.25)",
        }}
        initial={{ opacity: 0, scale: 0.96 }}
        animate={{ opacity: 1, scale: 1 }}
        transition={{ duration: 0.25 }}
        onClick={(e) => e.stopPropagation()}
      >
        <button
          type="button"
          data-testid="login-close"
          aria-label="close"
          className="absolute right-3 top-3 rounded p-1 text-white/40 transition-colors hover:bg-white/5 hover:text-white"
          onClick={onClose}
        >
          <X size={16} />
        </button>
        <div className="mb-4 flex items-end gap-[3px]" aria-hidden="true">
          {MARK_BARS.map((bar) => (
            <span key={bar.height} style={{ width: 3, height: bar.height, background: `rgba(0,212,255,${bar.alpha})` }} />
          ))}
        </div>
        <div className="font-mono text-[22px] font-bold text-white/90" style={{ letterSpacing: "0.32em" }}>
          QORVEL
        </div>
        <div className="mt-1 font-mono text-[10px] text-white/40">MANGA TRANSLATOR</div>
        <p className="mb-6 mt-6 font-mono text-[13px] text-white/65">
          {tx("시작하려면 로그인이 필요합니다.", "Sign in to start.", "開始するにはログインが必要です。")}
        </p>
        <button
          type="button"
          data-testid="login-google"
          disabled={busy}
          onClick={() => void onGoogle()}
          className="flex w-full items-center justify-center gap-3 rounded-[10px] px-4 py-3 text-[14px] font-semibold transition-opacity disabled:opacity-50"
          style={{ background: "rgba(255,255,255,0.96)", color: "#1f2937" }}
        >
          <GoogleMark />
          {busy
            ? tx("브라우저에서 로그인 진행 중…", "Signing in via browser…", "ブラウザでログイン中…")
            : tx("Google로 계속하기", "Continue with Google", "Google で続行")}
        </button>
        {error !== null && (
          <div
            data-testid="login-error"
            className="mt-4 w-full break-words rounded-[8px] px-3 py-2 text-left font-mono text-[11px]"
            style={{ background: "rgba(248,113,113,0.12)", border: "1px solid rgba(248,113,113,0.35)", color: "#fca5a5" }}
          >
            {error}
          </div>
        )}
        <p className="mt-6 font-mono text-[10px] text-white/35">
          {tx(
            "로그인을 진행하면 이용약관 및 개인정보처리방침에 동의하는 것으로 간주됩니다.",
            "By signing in you agree to the Terms and Privacy Policy.",
            "ログインすると利用規約とプライバシーポリシーに同意したものとみなされます。",
          )}
        </p>
      </motion.div>
    </motion.div>
  );
}
