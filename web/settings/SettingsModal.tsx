import { useEffect, useState, type ReactNode } from "react";
import { ExternalLink, FolderOpen, Globe, Info, MessageSquare, X } from "lucide-react";
import { appVersion } from "../shell/bridge";
import { appSettings } from "../shell/appSettings";
import { useI18n, useTx } from "../shell/I18nContext";
import { LANG_CODES, type LangCode } from "../shell/i18n";
import { openExternal } from "../shell/openExternal";
import { ModalBackdrop } from "../shell/dialogs/ModalBackdrop";

export interface SettingsModalProps {
  open: boolean;
  onClose: () => void;
  capturePath: string;
  onCapturePathChange: (path: string) => void;
  /** Opens the contact form over this dialog. */
  onOpenContact: () => void;
  syncAppLang?: boolean;
  onSyncAppLangChange: (on: boolean) => void;
  /** The clock (tests); gives the year of the maker line. */
  now?: () => number;
}

const LANG_NAMES: Record<LangCode, string> = { KO: "한국어", EN: "English", JP: "日本語" };

/** A labelled control: the label in small monospace over the control. */
export function FieldRow({ label, children }: { label: ReactNode; children?: ReactNode }) {
  return (
    <label className="block">
      <span className="mb-1 block font-mono text-[10px] tracking-wider text-white/60">{label}</span>
      {children}
    </label>
  );
}

/** One line of the about box; with onClick the value is a link-styled button. */
export function InfoRow({ label, value, onClick }: { label: string; value: string; onClick?: () => void }) {
  return (
    <div className="flex items-center justify-between gap-3 py-1" data-testid="info-row">
      <span className="text-[10px] text-white/45">{label}</span>
      {onClick ? (
        <button type="button" className="inline-flex items-center gap-1 text-[12px] hover:underline" style={{ color: "rgba(83,234,253,0.85)" }} onClick={onClick}>
          {value}
          <ExternalLink size={10} />
        </button>
      ) : (
        <span className="text-[12px] text-white/85">{value}</span>
      )}
    </div>
  );
}

function Section({ icon, title, children }: { icon: ReactNode; title: string; children?: ReactNode }) {
  return (
    <section>
      <div className="mb-2 flex items-center gap-2" style={{ color: "rgba(0,212,255,0.9)" }}>
        {icon}
        <span className="font-mono text-[11px] font-bold text-white/70">{title}</span>
      </div>
      {children}
    </section>
  );
}

/** The host name of an address, for display; the address itself when it has none. */
function domainOf(url: string): string {
  try {
    return new URL(url).host || url;
  } catch {
    return url;
  }
}

/** The settings dialog; stays mounted while closed so that the version is asked once. */
export function SettingsModal(props: SettingsModalProps) {
  const { open, onClose, capturePath, onCapturePathChange, onOpenContact, syncAppLang = true, onSyncAppLangChange, now = Date.now } = props;
  const { uiLang, setUiLang, t } = useI18n();
  const tx = useTx();
  const [version, setVersion] = useState("");

  useEffect(() => {
    let live = true;
    appVersion()
      .then((v) => live && setVersion(v))
      .catch(() => live && setVersion("?"));
    return () => {
      live = false;
    };
  }, []);

  const settings = appSettings();
  const year = new Date(now()).getFullYear();

  return (
    <ModalBackdrop
      open={open}
      testId="settings-modal"
      boxTestId="settings-box"
      zIndex={10000}
      shade={0.55}
      onBackdropClick={onClose}
      boxClassName="max-h-[92vh] overflow-y-auto rounded-[12px] p-5 text-white shadow-2xl"
      boxStyle={{ width: 420, maxWidth: "92vw", background: "rgba(15,17,21,0.98)", border: "1px solid rgba(255,255,255,0.08)" }}
    >
      <div className="mb-4 flex items-center justify-between">
        <div data-testid="settings-title" className="font-mono text-[13px] font-bold">
          {t("settings")}
        </div>
        <button type="button" data-testid="settings-x" aria-label={t("settings_close")} className="rounded p-1 text-white/40 hover:bg-white/5 hover:text-white" onClick={onClose}>
          <X size={16} />
        </button>
      </div>

      <div className="flex flex-col gap-5">
        <Section icon={<Globe size={12} />} title={t("settings_ui_lang")}>
          <div className="flex gap-2">
            {LANG_CODES.map((code) => {
              const current = code === uiLang;
              return (
                <button
                  key={code}
                  type="button"
                  data-testid={`settings-lang-${code}`}
                  aria-pressed={current}
                  className="flex-1 rounded-[6px] px-3 py-1.5 text-[12px]"
                  style={
                    current
                      ? { background: "rgba(0,212,255,0.18)", border: "1px solid rgba(0,212,255,0.5)", color: "rgba(165,243,252,0.95)" }
                      : { background: "rgba(255,255,255,0.04)", border: "1px solid rgba(255,255,255,0.08)", color: "rgba(255,255,255,0.6)" }
                  }
                  onClick={() => setUiLang(code)}
                >
                  {LANG_NAMES[code]}
                </button>
              );
            })}
          </div>
          <button
            type="button"
            data-testid="settings-sync"
            role="switch"
            aria-checked={syncAppLang}
            className="mt-3 flex w-full items-center justify-between gap-3 text-left text-[12px] text-white/80"
            onClick={() => onSyncAppLangChange(!syncAppLang)}
          >
            <span>{t("settings_sync_lang")}</span>
            <span
              className="relative shrink-0 rounded-full transition-colors"
              style={{ width: 36, height: 20, background: syncAppLang ? "rgba(0,212,255,0.6)" : "rgba(255,255,255,0.15)" }}
            >
              <span
                data-testid="settings-sync-knob"
                className="absolute rounded-full bg-white transition-all"
                style={{ width: 16, height: 16, top: 2, left: syncAppLang ? 18 : 2 }}
              />
            </span>
          </button>
          <div className="mt-1 text-[10px] opacity-40">{t("settings_sync_lang_help")}</div>
        </Section>

        <Section icon={<MessageSquare size={12} />} title={tx("문의 및 피드백", "Contact & feedback", "お問い合わせ・ご意見")}>
          <button
            type="button"
            data-testid="settings-contact"
            className="rounded-[6px] border border-white/10 bg-white/5 px-3 py-1.5 text-[12px] hover:bg-white/10"
            onClick={onOpenContact}
          >
            {tx("문의 보내기 →", "Send a message →", "メッセージを送る →")}
          </button>
        </Section>

        <Section icon={<FolderOpen size={12} />} title={tx("캡처 저장 경로", "Capture save path", "キャプチャ保存先")}>
          <input
            data-testid="settings-capture-path"
            type="text"
            className="w-full rounded-[6px] border border-white/10 bg-white/5 px-3 py-2 font-mono text-[12px] text-white outline-none focus:border-[rgba(0,212,255,0.5)]"
            value={capturePath}
            placeholder={tx("(비워두면 Downloads)", "(empty = Downloads folder)", "(空欄なら Downloads)")}
            onChange={(e) => onCapturePathChange(e.target.value)}
          />
          <div className="mt-1 text-[10px] opacity-50">
            {tx("예: ", "e.g. ", "例: ")}
            {"C:\\Users\\User\\Pictures\\Qorvel"}
            {tx(" — 폴더 없으면 자동 생성", " — folder is auto-created if missing", " — フォルダがなければ自動作成")}
          </div>
        </Section>

        <Section icon={<Info size={12} />} title={tx("프로그램 정보", "About", "プログラム情報")}>
          <div data-testid="settings-about" className="rounded-[8px] border border-white/10 px-3 py-1">
            <InfoRow label="Qorvel" value={version === "" ? "..." : `v${version}`} />
            <InfoRow label={tx("회사", "Company", "会社")} value="Tellwyn Co., Ltd." />
            <InfoRow label={tx("웹사이트", "Website", "ウェブサイト")} value={domainOf(settings.website)} onClick={() => void openExternal(settings.website)} />
            <InfoRow
              label={tx("회사 사이트", "Company site", "会社サイト")}
              value={domainOf(settings.companySite)}
              onClick={() => void openExternal(settings.companySite)}
            />
            <InfoRow
              label={tx("문의", "Support", "お問い合わせ")}
              value={settings.supportEmail}
              onClick={() => void openExternal(`mailto:${settings.supportEmail}`)}
            />
          </div>
          <div data-testid="settings-maker" className="mt-2 text-[10px] opacity-40">
            {`© ${year} Tellwyn · `}
            {tx("실시간 비주얼 번역.", "Real-time visual translation.", "リアルタイム・ビジュアル翻訳。")}
          </div>
        </Section>
      </div>

      <div className="mt-5 flex justify-end">
        <button type="button" data-testid="settings-close" className="rounded-[6px] bg-white/10 px-4 py-1.5 text-[12px] hover:bg-white/15" onClick={onClose}>
          {t("settings_close")}
        </button>
      </div>
    </ModalBackdrop>
  );
}
