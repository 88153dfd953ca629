document.getElementById('agent').textContent = navigator.userAgent;
document.getElementById('close').addEventListener('click', function () { window.close(); });
