// A small page of the shell itself, shown until the real user interface is built: it asks the
// back end for the product's name and version over the same door the UI uses.
function search(name) {
  return new URLSearchParams(window.location.search).get(name);
}

function secret() {
  const fromUrl = search("secret");
  if (fromUrl) sessionStorage.setItem("cvv.bridge.secret", fromUrl);
  return fromUrl || sessionStorage.getItem("cvv.bridge.secret");
}

function label() {
  if (window.__CVV_SHELL__) return window.__CVV_SHELL__.label;
  return search("__label") || "main";
}

async function invoke(cmd, args = {}) {
  const message = JSON.stringify({ cmd, args, label: label() });
  let answer;
  if (window.__CVV_SHELL__) {
    answer = JSON.parse(await window.__CVV_SHELL__.post(message));
  } else {
    const response = await fetch("/__ipc", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Bridge-Secret": secret() || "" },
      body: message,
    });
    answer = await response.json();
  }
  if (!answer.ok) throw answer.error;
  return answer.value;
}

async function main() {
  const status = document.getElementById("app-status");
  try {
    const [name, version] = await Promise.all([invoke("plugin:app|name"), invoke("plugin:app|version")]);
    document.getElementById("app-name").textContent = name;
    document.getElementById("app-version").textContent = version;
    status.textContent = "Siap";
    document.body.dataset.ready = "1";
  } catch (e) {
    status.textContent = "Gagal menghubungi aplikasi: " + String(e);
    status.className = "error";
  }
}

main();
